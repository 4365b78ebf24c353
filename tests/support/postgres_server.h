#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// A PostgreSQL server of Debian's for one test or benchmark: a fresh cluster (SQL_ASCII, C
// locale, no fsync) in a temporary folder, listening only on a socket in that folder, run as
// the unprivileged `postgres` user when we are root (PostgreSQL refuses to run as root), and
// stopped by its process id. When it cannot be started, Running() is false and Why() says why,
// for the test's skip message.
class CPostgresServer {
public:
    // `options`: more server settings, as "-c shared_buffers=1GB".
    explicit CPostgresServer(const std::string& options = {});
    ~CPostgresServer();
    CPostgresServer(const CPostgresServer&) = delete;
    CPostgresServer& operator=(const CPostgresServer&) = delete;

    bool Running() const { return m_pid > 0; }
    const std::string& Why() const { return m_why; }
    // The libpq connection string of its "postgres" database.
    std::string Connection() const;
    // The cluster's folder on disk, for measuring its size.
    std::filesystem::path DataFolder() const { return m_folder / "data"; }

private:
    bool Tool(const std::string& name, const std::vector<std::string>& arguments);

    std::filesystem::path m_folder;
    std::string m_bin; // the folder of initdb and pg_ctl
    bool m_asPostgres = false;
    pid_t m_pid = 0;
    std::string m_why;
};
