/*
 * Turns the messages of the hand-over into single JSON lines and back, and derives the socket path
 * from the data folder. The encoders build a small object and pass it to Line, which stamps the
 * version and ends the line. The decoders start at Parse, which drops what is too long, not an
 * object or of another version, and then check the fields they know by type and value. A line that
 * fails comes back as nothing or false, not as an exception, so a caller can simply drop the peer.
 * No state is kept between calls.
 */
#include "app/HandOver.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace app {

namespace {

using nlohmann::json;

// DecodeRequest refuses a mode that is not listed here. A new mode that imports a file must also
// be added to needsFile there, or its file is refused.
bool KnownMode(const std::string& mode) {
    return mode == "activate" || mode == "refresh" || mode == "import-opml" ||
           mode == "import-bookmarks";
}

std::string Line(json message) {
    // The dump is compact and escapes a newline inside a string, so the one raw newline is the one
    // added at the end and a reader can split on it.
    message["vantiro"] = kHandOverVersion;
    // Invalid UTF-8 in a title or a path is replaced rather than thrown on.
    return message.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// The object of this protocol's version, or nothing.
std::optional<json> Parse(const std::string& line) {
    if (line.size() > kMaxHandOverMessage) return std::nullopt;
    // With exceptions off, a syntax error yields a discarded value, which the object test below
    // refuses as well.
    json message = json::parse(line, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    const auto version = message.find("vantiro");
    // The type is tested before get, which would throw on a version sent as a string.
    if (version == message.end() || !version->is_number_integer() ||
        version->get<int>() != kHandOverVersion) {
        return std::nullopt;
    }
    return message;
}

// A missing field and one of the wrong type both give nothing, so callers that allow a field to be
// missing ask contains first.
std::optional<std::string> StringField(const json& message, const char* name) {
    const auto field = message.find(name);
    if (field == message.end()) return std::nullopt;
    if (!field->is_string()) return std::nullopt;
    return field->get<std::string>();
}

// FNV-1a: stable across builds and processes, unlike std::hash.
uint64_t StableHash(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    // Read as unsigned: a signed char of 0x80 or more would be sign-extended and change the upper
    // bits of the hash as well.
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string EncodeRequest(const HandOverRequest& request) {
    json message = {{"mode", request.mode}};
    // Empty fields are left out, because DecodeRequest refuses an empty "file" or "into" that is
    // present.
    if (!request.file.empty()) message["file"] = request.file;
    if (!request.into.empty()) message["into"] = request.into;
    return Line(std::move(message));
}

std::string EncodeAccepted() { return Line({{"accepted", true}}); }

std::string EncodeOutput(bool toStderr, const std::string& text) {
    return Line({{toStderr ? "err" : "out", text}});
}

std::string EncodeStatus(int status) { return Line({{"status", status}}); }

std::string EncodeGo() { return Line({{"go", true}}); }

bool IsGo(const std::string& line) {
    const std::optional<json> message = Parse(line);
    if (!message) return false;
    const auto go = message->find("go");
    // The size of 2 means "go" and the version alone; a line that also carries a "mode" is not a
    // go.
    return go != message->end() && go->is_boolean() && go->get<bool>() && message->size() == 2;
}

bool NeedsGo(const HandOverRequest& request) { return request.mode != "activate"; }

std::optional<HandOverRequest> DecodeRequest(const std::string& line) {
    const std::optional<json> message = Parse(line);
    if (!message) return std::nullopt;
    HandOverRequest request;
    const auto mode = StringField(*message, "mode");
    if (!mode || !KnownMode(*mode)) return std::nullopt;
    request.mode = *mode;
    if (message->contains("file")) {
        const auto file = StringField(*message, "file");
        // A relative path would be resolved against the reader's working directory instead of the
        // sender's.
        if (!file || file->empty() || (*file)[0] != '/') return std::nullopt;
        request.file = *file;
    }
    if (message->contains("into")) {
        const auto into = StringField(*message, "into");
        if (!into || (*into != "news" && *into != "fav")) return std::nullopt;
        request.into = *into;
    }
    const bool needsFile = request.mode == "import-opml" || request.mode == "import-bookmarks";
    // Works both ways: an import without a file is refused, and so is a refresh with one.
    if (needsFile != !request.file.empty()) return std::nullopt;
    return request;
}

std::optional<HandOverAnswer> DecodeAnswer(const std::string& line) {
    const std::optional<json> message = Parse(line);
    if (!message) return std::nullopt;
    HandOverAnswer answer;
    // The fields are independent, so one line may carry several of them; unknown ones are ignored.
    if (const auto accepted = message->find("accepted"); accepted != message->end()) {
        if (!accepted->is_boolean()) return std::nullopt;
        answer.accepted = accepted->get<bool>();
    }
    if (message->contains("out")) {
        answer.out = StringField(*message, "out");
        if (!answer.out) return std::nullopt;
    }
    if (message->contains("err")) {
        answer.err = StringField(*message, "err");
        if (!answer.err) return std::nullopt;
    }
    if (const auto status = message->find("status"); status != message->end()) {
        if (!status->is_number_integer()) return std::nullopt;
        const int value = status->get<int>();
        // A Unix exit status keeps only its low 8 bits: 256 would reach the shell as 0, a success.
        if (value < 0 || value > 255) return std::nullopt;
        answer.status = value;
    }
    if (!answer.accepted && !answer.out && !answer.err && !answer.status) return std::nullopt;
    return answer;
}

// The hash is taken over the text of the path, so both sides must spell the folder alike: "/data"
// and "/data/" lead to different sockets.
std::string HandOverSocketPath(const std::string& dataFolder) {
    // A Unix socket's path holds at most 107 bytes; our name takes about 40.
    std::string folder = "/tmp";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The name is at most 43 bytes (with a ten-digit user id), so a folder of 59 bytes gives 102,
    // within the 107. A longer or relative folder falls back to /tmp.
    if (runtime && runtime[0] == '/' && std::string(runtime).size() < 60) folder = runtime;
    char name[80];
    std::snprintf(name, sizeof name, "/vantiro-%u-%016llx.socket",
                  static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(StableHash(dataFolder)));
    return folder + name;
}

}  // namespace app
