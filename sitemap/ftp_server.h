#pragma once

#include <deque>

#include "sitemap/ftp_directory.h"
#include "sitemap/server_settings.h"

// The root of a site map: one FTP server, its connection options and its transfer statistics.
// It is the one node that knows the folder tree control, while the site map is shown.
class CFTP_Server : public CFTP_Directory {
public:
    CFTP_Server();
    ~CFTP_Server() override;

    NodeType GetType() const override { return NODE_SERVER; }
    ITreeControl* GetTree() const override { return m_tree; }

    // Shows the whole site map in `tree`, replacing whatever the control held.
    void AttachTree(ITreeControl* tree);
    // Takes the site map out of its tree control.
    void DetachTree();

    ServerSettings& Settings() { return m_settings; }
    const ServerSettings& Settings() const { return m_settings; }

    // Adds a transfer to the statistics record of this opening of the server.
    void AddTransferStatistic(std::uint64_t bytes, std::uint64_t seconds);
    const std::deque<TransferStatistic>& Statistics() const { return m_statistics; }
    std::deque<TransferStatistic>& Statistics() { return m_statistics; }

    CTime GetOpenedAt() const { return m_openedAt; }
    void SetOpenedAt(CTime time) { m_openedAt = time; }

private:
    ITreeControl* m_tree = nullptr;
    ServerSettings m_settings;
    std::deque<TransferStatistic> m_statistics;
    CTime m_openedAt;
};
