// Signing in to a server: the dialog through the modal seam (ok, cancel,
// a wrong answer then the right one), and an address with user:password@,
// which signs in without a dialog and leaves no password in what the
// browser shows or keeps.

#include <gtest/gtest.h>

#include <QWebEngineHistory>

#include "browser/CQuorinView.h"
#include "browser/PageWaits.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingModalUi.h"

namespace {

using namespace testsupport;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A page behind Basic authentication: alice / s3cret, realm "Vault".
class SignInServer {
public:
    SignInServer() {
        server.Handler("/secret", [](const Request& request) {
            // "alice:s3cret" in base64.
            if (request.Header("Authorization") == "Basic YWxpY2U6czNjcmV0") {
                return Reply{200, "text/html; charset=utf-8",
                             "<html><head><title>Inside</title></head><body>inside</body></html>"};
            }
            return Reply{401,
                         "text/html; charset=utf-8",
                         "<html><head><title>Denied</title></head><body>go away</body></html>",
                         {{"WWW-Authenticate", "Basic realm=\"Vault\""}}};
        });
    }
    LocalHttpServer server;
};

QString BodyText(browser::CQuorinView& view) {
    return RunScript(view.page(), QStringLiteral("document.title + '|' + document.body.innerText"))
        .toString();
}

struct SignInCase {
    const char* name;
    std::vector<std::optional<ui::Credentials>> answers;
    const char* shown;  // title and text of the page shown in the end
    size_t prompts;
};

class SignInDialog : public ::testing::TestWithParam<SignInCase> {};

TEST_P(SignInDialog, AnswersTheServerAndNeverLoops) {
    const SignInCase& c = GetParam();
    SignInServer site;
    RecordingModalUi modalUi;
    for (const auto& answer : c.answers) modalUi.credentialAnswers.push_back(answer);
    ViewInWindow shown(modalUi);

    LoadAndWait(*shown.view, Q(site.server.Url("/secret")));
    EXPECT_EQ(BodyText(*shown.view), QString::fromUtf8(c.shown));
    ASSERT_EQ(modalUi.credentialPrompts.size(), c.prompts);
    EXPECT_TRUE(modalUi.credentialPrompts[0].contains(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(modalUi.credentialPrompts[0].contains(QStringLiteral("Vault")));
    // One request without credentials, then one per answer given.
    EXPECT_LE(site.server.RequestCount("/secret"), c.prompts + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignInDialog,
    ::testing::Values(SignInCase{"Ok", {ui::Credentials{"alice", "s3cret"}}, "Inside|inside", 1},
                      SignInCase{"CancelShowsTheServersPage", {std::nullopt}, "Denied|go away", 1},
                      SignInCase{
                          "WrongThenRight",
                          {ui::Credentials{"alice", "wrong"}, ui::Credentials{"alice", "s3cret"}},
                          "Inside|inside",
                          2},
                      SignInCase{"WrongThenCancel",
                                 {ui::Credentials{"alice", "wrong"}, std::nullopt},
                                 "Denied|go away",
                                 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignInAddress, CredentialsInTheAddressSignInAndAreShownNowhere) {
    SignInServer site;
    RecordingModalUi modalUi;
    ViewInWindow shown(modalUi);
    const QString address =
        QStringLiteral("http://alice:s3cret@127.0.0.1:%1/secret").arg(site.server.Port());

    const QString reported = LoadAndWait(*shown.view, address);
    EXPECT_EQ(BodyText(*shown.view), QStringLiteral("Inside|inside"));
    EXPECT_TRUE(modalUi.credentialPrompts.empty());
    EXPECT_EQ(reported, Q(site.server.Url("/secret")));
    EXPECT_FALSE(shown.view->url().toString().contains(QStringLiteral("s3cret")));
    for (const QWebEngineHistoryItem& item : shown.view->history()->items()) {
        EXPECT_FALSE(item.url().toString().contains(QStringLiteral("s3cret")))
            << item.url().toString().toStdString();
    }
}

TEST(SignInAddress, AWrongPasswordInTheAddressLeadsToTheDialog) {
    SignInServer site;
    RecordingModalUi modalUi;
    modalUi.credentialAnswers.push_back(ui::Credentials{"alice", "s3cret"});
    ViewInWindow shown(modalUi);

    LoadAndWait(*shown.view,
                QStringLiteral("http://alice:nope@127.0.0.1:%1/secret").arg(site.server.Port()));
    EXPECT_EQ(BodyText(*shown.view), QStringLiteral("Inside|inside"));
    EXPECT_EQ(modalUi.credentialPrompts.size(), 1u);
}

}  // namespace
