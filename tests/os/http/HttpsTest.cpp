// HTTPS against a TLS server on 127.0.0.1 with a certificate made for the test: the
// certificate must be trusted and name the host, else the connection is refused. The
// server is the openssl command-line tool, run through stdbuf so that it names its port at
// once; without either these cases are skipped.

#include "HttpTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Returns the first path that can be executed, or null. The result points to the caller's string
// literal, so it stays valid after the temporary array is gone.
const char* FindProgram(const char* const (&paths)[2]) {
    for (const char* path : paths) {
        if (access(path, X_OK) == 0) return path;
    }
    return nullptr;
}

// Runs a program with its output on `outputFd` (or discarded); gives its pid or -1.
pid_t Spawn(const std::vector<std::string>& args, int outputFd) {
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which therefore must stay unchanged until
    // the program has been spawned. The const_cast is there only because posix_spawn takes char*
    // entries.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument has to be a full path such as
    // FindProgram returns.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool RunToEnd(const std::vector<std::string>& args) {
    pid_t pid = Spawn(args, -1);
    int status = 0;
    // The pid is tested first because waitpid(-1) would wait for any child, a running server
    // included. A program ended by a signal counts as failed.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A TLS server answering one connection with a status page, on an ephemeral port.
class TlsServer {
public:
    // Port 0 lets the kernel choose a free port, so the real one has to be read from the output.
    // "-oL" makes that output line-buffered; into a pipe it would otherwise sit in a buffer and
    // the loop would wait for it. If anything fails the port stays 0.
    TlsServer(const char* stdbuf, const char* openssl, const fs::path& cert, const fs::path& key) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        mPid = Spawn({stdbuf, "-oL", openssl, "s_server", "-accept", "127.0.0.1:0", "-cert", cert.string(), "-key",
                      key.string(), "-www", "-naccept", "1"},
                     pipeFds[1]);
        // The child has its own copy of the write end. If this one stayed open, fgets would never
        // see the end of the output when the server quits without naming a port.
        close(pipeFds[1]);
        // It names its port on a line "ACCEPT 127.0.0.1:<port>".
        FILE* output = fdopen(pipeFds[0], "r");
        char line[256];
        while (mPid > 0 && output && std::fgets(line, sizeof line, output)) {
            unsigned port = 0;
            if (std::sscanf(line, "ACCEPT 127.0.0.1:%u", &port) == 1) {
                mPort = static_cast<uint16_t>(port);
                break;
            }
        }
        if (output) std::fclose(output);
    }
    ~TlsServer() {
        if (mPid <= 0) return;
        // The server may already have ended after its one connection. Its pid stays reserved until
        // waitpid collects it, so the signal cannot hit an unrelated process.
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
    uint16_t Port() const { return mPort; }

private:
    pid_t mPid = -1;
    uint16_t mPort = 0;
};

class HttpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mOpenssl = FindProgram({"/usr/bin/openssl", "/usr/local/bin/openssl"});
        mStdbuf = FindProgram({"/usr/bin/stdbuf", "/bin/stdbuf"});
        // Skipping here leaves mFolder empty, which tells TearDown that there is nothing to
        // remove.
        if (!mOpenssl || !mStdbuf) GTEST_SKIP() << "no openssl or stdbuf program to run a server";
        // The process id keeps test runs that go on at the same time out of each other's folders.
        mFolder = fs::temp_directory_path() / ("tessavale-https-" + std::to_string(getpid()));
        fs::create_directories(mFolder);
    }
    void TearDown() override {
        if (!mFolder.empty()) fs::remove_all(mFolder);
    }

    // A self-signed certificate for `subjectAltName`; false when openssl fails.
    bool MakeCertificate(const std::string& name, const std::string& altName) {
        // "-nodes" leaves the key unencrypted, so the server can start without asking for a
        // passphrase. The name only selects the files: "loopback" gives loopback.pem and
        // loopback.key.
        return RunToEnd({mOpenssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Key(name).string(),
                         "-out", Cert(name).string(), "-days", "2", "-subj", "/CN=tessavale test", "-addext",
                         "subjectAltName=" + altName});
    }
    fs::path Cert(const std::string& name) const { return mFolder / (name + ".pem"); }
    fs::path Key(const std::string& name) const { return mFolder / (name + ".key"); }

    const char* mOpenssl = nullptr;
    const char* mStdbuf = nullptr;
    fs::path mFolder;
};

TEST_F(HttpsTest, OnlyATrustedCertificateForTheHostIsAccepted) {
    ASSERT_TRUE(MakeCertificate("loopback", "IP:127.0.0.1"));
    ASSERT_TRUE(MakeCertificate("othername", "DNS:other.invalid"));
    struct Case {
        const char* name;
        const char* served;
        const char* trusted;  // "" for the system's bundle
        uint32_t error;
    };
    // Each refused case breaks one condition alone: the first certificate names the host but is
    // not trusted, the second is trusted but names another host. The third meets both, so a client
    // that refused everything would fail too.
    const Case cases[] = {
        {"self-signed, not trusted", "loopback", "", os::kHttpTlsFailed},
        {"trusted, other host name", "othername", "othername", os::kHttpTlsFailed},
        {"trusted and naming the host", "loopback", "loopback", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, since a server takes only one connection.
        TlsServer server(mStdbuf, mOpenssl, Cert(c.served), Key(c.served));
        ASSERT_NE(server.Port(), 0);
        os::HttpSessionOptions options;
        options.connectTimeoutMs = 5000;
        options.totalTimeoutMs = 10000;
        // A self-signed certificate is its own issuer, so the served file can also act as the
        // bundle of trusted authorities.
        if (*c.trusted) options.caBundlePath = Cert(c.trusted).string();
        os::HttpHandle session = os::HttpOpenSession("dedud", options);
        std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/";
        test::Fetched fetched = test::FetchUrl(session, url);
        EXPECT_EQ(fetched.error, c.error) << os::HttpErrorText(fetched.error);
        if (c.error == 0) {
            EXPECT_EQ(fetched.status, 200u);
            EXPECT_FALSE(fetched.body.empty());
        }
        os::HttpCloseHandle(session);
    }
}

}  // namespace
