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

// Xvfb on a display number the server picks itself (-displayfd), so it can never take a
// display another test run is using, with openbox managing it.
class PrivateXServer {
public:
    PrivateXServer(int width, int height) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        m_server = ChildProcess(
            spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
                  Environment(), "", &actions));
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty()) {
            return;
        }
        m_name = ":" + number;
        // The connection also keeps Xvfb from resetting itself (and dropping the resources and
        // monitors set up below) whenever its last other client goes.
        m_display = std::make_unique<XcbTestDisplay>(m_name.c_str());
        if (!m_display->ok()) {
            return;
        }
        m_wm = ChildProcess(spawn({"openbox", "--sm-disable"}, environment()));
        m_ready = pollUntil(
            [&] {
                return !m_display
                            ->property32(m_display->root(),
                                         m_display->atom("_NET_SUPPORTING_WM_CHECK"),
                                         XCB_ATOM_WINDOW)
                            .empty();
            },
            std::chrono::seconds(10));
    }

    bool ready() const { return m_ready; }
    const std::string& name() const { return m_name; }
    XcbTestDisplay& display() { return *m_display; }
    // The environment for clients of this server.
    Environment environment() const { return Environment().set("DISPLAY", m_name); }

private:
    ChildProcess m_server;
    std::string m_name;
    std::unique_ptr<XcbTestDisplay> m_display;
    ChildProcess m_wm;
    bool m_ready = false;
};

} // namespace zeltak::test
