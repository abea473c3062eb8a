#pragma once

// Child processes for end-to-end tests: commands run to their end, the program kept running in
// the background, and an X server with openbox of the test's own, for cases that change the
// server itself (resources, monitors) and must leave the shared display as it was.

#include "XcbTestDisplay.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zeltak::test {

// This process's environment with some variables replaced or added (an empty value removes
// the variable).
class Environment {
public:
    Environment() {
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const auto eq = entry.find('=');
            if (eq != std::string::npos) {
                m_vars[entry.substr(0, eq)] = entry.substr(eq + 1);
            }
        }
    }
    Environment& set(const std::string& name, const std::string& value) {
        if (value.empty()) {
            m_vars.erase(name);
        } else {
            m_vars[name] = value;
        }
        return *this;
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& [name, value] : m_vars) {
            out.push_back(name + "=" + value);
        }
        return out;
    }

private:
    std::map<std::string, std::string> m_vars;
};

// Starts a command with its output going to outputPath (or nowhere); -1 when it cannot start.
inline pid_t spawn(std::vector<std::string> args, const Environment& env,
                   const std::string& outputPath = "/dev/null",
                   const posix_spawn_file_actions_t* extraActions = nullptr) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries = env.entries();
    std::vector<char*> envp;
    for (std::string& e : entries) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t own;
    const posix_spawn_file_actions_t* actions = extraActions;
    if (!actions) {
        posix_spawn_file_actions_init(&own);
        posix_spawn_file_actions_addopen(&own, STDOUT_FILENO, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&own, STDOUT_FILENO, STDERR_FILENO);
        actions = &own;
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    if (!extraActions) {
        posix_spawn_file_actions_destroy(&own);
    }
    return pid;
}

// Runs a command to its end; its exit status, or -1 when it did not start or exit normally.
inline int run(std::vector<std::string> args, const Environment& env = Environment()) {
    const pid_t pid = spawn(std::move(args), env);
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process that is terminated, if still running, when this goes.
class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess& operator=(ChildProcess&& other) noexcept {
        stop();
        m_pid = other.m_pid;
        other.m_pid = -1;
        return *this;
    }

    bool started() const { return m_pid > 0; }
    bool running() {
        int status = 0;
        return m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0;
    }
    // Waits for the end; the exit status, or -1 when it ended by a signal or did not end in time.
    int waitExit(std::chrono::milliseconds timeout) {
        int status = 0;
        const bool ended = pollUntil(
            [&] { return m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeout);
        if (!ended) {
            return -1;
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

// A display of the test's own with openbox managing it, from the repository's own script
// (scripts/with-xvfb.sh --hold), which proves the server is ours and that openbox takes windows.
// Xvfb -displayfd is no substitute: on a busy machine it wrote no lock file and chose a number
// another server was using.
class PrivateXServer {
public:
    PrivateXServer(int width, int height) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // A number asked for the outer display must not be asked for again.
        m_holder = ChildProcess(spawn({"bash", ZELTAK_WITH_XVFB, "--hold"},
                                      Environment()
                                          .set("ZELTAK_XVFB_DISPLAY", "")
                                          .set("ZELTAK_XVFB_SCREEN", screen),
                                      "", &actions));
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The script prints DISPLAY=:N once openbox manages windows, or ends on failure.
        std::string line;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        close(fds[0]);
        const std::string prefix = "DISPLAY=";
        if (line.rfind(prefix, 0) != 0) {
            return;
        }
        m_name = line.substr(prefix.size());
        // The connection also keeps Xvfb from resetting itself (and dropping the resources and
        // monitors a test sets up) should its other clients go.
        m_display = std::make_unique<XcbTestDisplay>(m_name.c_str());
        m_ready = m_display->ok();
    }

    bool ready() const { return m_ready; }
    const std::string& name() const { return m_name; }
    XcbTestDisplay& display() { return *m_display; }
    // The environment for clients of this server.
    Environment environment() const { return Environment().set("DISPLAY", m_name); }

private:
    // Declared first, so the connection goes before the server does.
    ChildProcess m_holder;
    std::string m_name;
    std::unique_ptr<XcbTestDisplay> m_display;
    bool m_ready = false;
};

} // namespace zeltak::test
