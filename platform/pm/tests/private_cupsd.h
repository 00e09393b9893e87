// A CUPS scheduler of the test's own: a temporary configuration, a local socket in the
// temporary directory and printers that write to /dev/null, so that tests never see (or
// change) the machine's real queues.  Also points the process's CUPS client at it.
#pragma once

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kobel::pm::testing {

// Makes the CUPS client of this process talk to `server` (a socket path) only, with no
// user or environment default queue of the machine leaking in.
inline void pointCupsClientAt(const std::string& server, const std::string& home)
{
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
    cupsSetServer(nullptr);  // forget a server name read earlier
}

inline std::string makeTempDir(const char* stem)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// Runs a program to its end; its exit status, or -1 when it could not be run.
inline int runProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PrivateCupsd {
public:
    PrivateCupsd() : dir_(makeTempDir("kobel-cupsd")), socket_(dir_ + "/cups.sock")
    {
        pointCupsClientAt(socket_, dir_);
        writeConfiguration();
        start();
    }
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;
    ~PrivateCupsd()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Why the scheduler is not running; empty when it is.
    const std::string& failure() const { return failure_; }
    const std::string& socketPath() const { return socket_; }
    const std::string& directory() const { return dir_; }

    // Adds an enabled printer that writes to /dev/null; true when lpadmin agreed.
    bool addPrinter(const std::string& name, const std::string& description,
                    const std::string& location)
    {
        return runProgram({kLpadmin, "-h", socket_, "-p", name, "-E", "-v", "file:///dev/null",
                           "-D", description, "-L", location}) == 0;
    }
    bool setDefault(const std::string& name)
    {
        return runProgram({kLpadmin, "-h", socket_, "-d", name}) == 0;
    }
    bool stopPrinter(const std::string& name)
    {
        return runProgram({kCupsdisable, "-h", socket_, name}) == 0;
    }

private:
    static constexpr const char* kCupsd = "/usr/sbin/cupsd";
    static constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
    static constexpr const char* kCupsdisable = "/usr/sbin/cupsdisable";

    void writeConfiguration()
    {
        for (const char* sub : {"spool", "cache", "state", "log", "tmp"})
            std::filesystem::create_directory(dir_ + "/" + sub);
        std::ofstream(dir_ + "/cupsd.conf")
            << "Listen " << socket_ << "\n"
            << "LogLevel warn\nBrowsing No\nBrowseLocalProtocols none\n"
            << "DefaultAuthType None\nWebInterface No\n"
            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
            << "</Policy>\n";
        std::ofstream(dir_ + "/cups-files.conf")
            << "ServerRoot " << dir_ << "\nRequestRoot " << dir_ << "/spool\n"
            << "CacheDir " << dir_ << "/cache\nStateDir " << dir_ << "/state\n"
            << "TempDir " << dir_ << "/tmp\nErrorLog " << dir_ << "/log/error_log\n"
            << "AccessLog " << dir_ << "/log/access_log\nPageLog " << dir_
            << "/log/page_log\nPrintcap " << dir_ << "/printcap\nFileDevice Yes\n";
    }

    void start()
    {
        if (::access(kCupsd, X_OK) != 0 || ::access(kLpadmin, X_OK) != 0) {
            failure_ = "the CUPS scheduler is not installed";
            return;
        }
        if (socket_.size() >= sizeof(sockaddr_un{}.sun_path)) {
            failure_ = "the temporary directory's path is too long for a local socket";
            return;
        }
        std::string conf = dir_ + "/cupsd.conf", files = dir_ + "/cups-files.conf";
        std::vector<char*> args{const_cast<char*>(kCupsd),
                                const_cast<char*>("-f"),
                                const_cast<char*>("-c"),
                                conf.data(),
                                const_cast<char*>("-s"),
                                files.data(),
                                nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        int spawned = ::posix_spawn(&pid_, kCupsd, &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = 0;
            failure_ = "cupsd could not be started";
            return;
        }
        // A start-up limit, not a timing assertion: a scheduler that never listens is skipped.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!accepts()) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                failure_ = "cupsd exited at start-up (see its configuration check)";
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                failure_ = "cupsd did not listen on its socket";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    bool accepts() const
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    std::string dir_;
    std::string socket_;
    pid_t pid_ = 0;
    std::string failure_;
};

}  // namespace kobel::pm::testing
