#include "app/FolderOwner.h"

#include <QLockFile>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/HandOverClient.h"

namespace app {

namespace {

// The one lock of this process, released by ReleaseFolderLock or at exit.
std::unique_ptr<QLockFile>& HeldLock() {
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

struct Holder {
    qint64 pid = 0;
    std::string program;
};

// Who holds the lock; pid 0 when it cannot be read (it is being written or
// has just gone).
Holder LockHolder(const QLockFile& lock) {
    Holder holder;
    QString host, program;
    if (lock.getLockInfo(&holder.pid, &host, &program)) holder.program = program.toStdString();
    return holder;
}

bool Running(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

int RefuseBusy(const Holder& holder) {
    std::fprintf(stderr,
                 "vantiro: 数据文件夹正被另一个 vantiro（%s，进程 %lld）使用，什么也没有改变；"
                 "请等它结束后再试\n",
                 holder.program.c_str(), static_cast<long long>(holder.pid));
    return 1;
}

}  // namespace

int RunAsFolderOwner(const HandOverRequest& request, const std::function<int()>& alone,
                     bool isWindow) {
    auto lock = std::make_unique<QLockFile>(QString::fromLatin1(kFolderLockName));
    // A lock is stale only when its process has ended: a window runs for days,
    // and QLockFile's default would count any lock older than 30 s as stale.
    lock->setStaleLockTime(0);
    // Two starts at once: the one that loses finds the winner's lock being
    // written, or a window that has the lock but no socket yet.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (lock->tryLock(0)) {
            HeldLock() = std::move(lock);
            return alone();
        }
        if (lock->error() != QLockFile::LockFailedError) {
            // A folder we may not write (read-only media): nobody can write it
            // under us either, so the run goes on without the lock.
            std::fprintf(stderr, "vantiro: 无法在数据文件夹中建立 %s，未加锁继续\n",
                         kFolderLockName);
            return alone();
        }
        const Holder holder = LockHolder(*lock);
        if (holder.pid == 0) {
            if (lock->tryLock(10)) {
                HeldLock() = std::move(lock);
                return alone();
            }
            continue;
        }
        if (holder.program == kWindowProgramName) {
            const std::string folder = std::filesystem::current_path().string();
            return HandOverToWindow(HandOverSocketPath(folder), request,
                                    [pid = holder.pid] { return Running(pid); });
        }
        if (!isWindow) return RefuseBusy(holder);
        // A window meeting a mode without a window: that mode would write
        // under the window, so the window waits for it a little.
        if (lock->tryLock(kWindowWaitsForModeSeconds * 1000)) {
            HeldLock() = std::move(lock);
            return alone();
        }
        const Holder still = LockHolder(*lock);
        if (still.program != kWindowProgramName) return RefuseBusy(still.pid ? still : holder);
    }
    std::fputs("vantiro: 数据文件夹的锁无法读取，什么也没有改变\n", stderr);
    return 1;
}

void ReleaseFolderLock() {
    if (HeldLock()) HeldLock()->unlock();
}

}  // namespace app
