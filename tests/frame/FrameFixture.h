#pragma once
// A real main frame for tests: a temporary program directory, a settings
// file of its own, the recording modal seam, the window shown and active on
// the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QStringList>
#include <memory>
#include <string>

#include "browser/CQuorinView.h"
#include "browser/PageWaits.h"
#include "frame/CMainFrame.h"
#include "support/RecordingModalUi.h"
#include "support/TempDir.h"
#include "support/WindowActivation.h"
#include "treedoc/ProgramDirectory.h"

namespace frametest {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// The entries of the address box's history, top first.
inline QStringList History(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

class FrameTest : public ::testing::Test {
protected:
    // `settingsText` is the content of the settings file (ini form).
    void MakeFrame(const std::string& settingsText = "") {
        treedoc::SetProgramDirectory(dir.Path());
        settingsPath = dir.Write("settings.ini", settingsText);
        settings = std::make_unique<QSettings>(Q(settingsPath), QSettings::IniFormat);
        mainFrame = std::make_unique<frame::CMainFrame>(ui, *settings);
        mainFrame->resize(1000, 700);
        mainFrame->show();
        testsupport::ActivateWindow(mainFrame.get());
        QApplication::processEvents();
    }
    void TearDown() override {
        mainFrame.reset();
        settings.reset();
    }

    QAction* Action(int id) {
        QAction* a = mainFrame->Action(id);
        EXPECT_NE(a, nullptr) << id;
        return a;
    }
    browser::CQuorinView* Browser() { return mainFrame->BrowserView(); }

    testsupport::TempDir dir;
    testsupport::RecordingModalUi ui;
    std::string settingsPath;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<frame::CMainFrame> mainFrame;
};

}  // namespace frametest
