/*
 * Shows the root in a tree control, takes it out again, and totals transfers per opening. m_tree
 * is the state attaching and detaching share: null means not shown, and the destructor goes
 * through the same detaching path.
 */
#include "sitemap/ftp_server.h"

#include <limits>

namespace {

constexpr char kServerName[] = "_SERVER_";

// The room left is found by subtraction, which cannot wrap: with a at the maximum less 3 and b =
// 5, room is 3 and the maximum is returned.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - a;
    return b > room ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

CFTP_Server::CFTP_Server() : CFTP_Directory(nullptr, kServerName), m_openedAt(CurrentTime()) {}

CFTP_Server::~CFTP_Server() {
    // The tree's items point at our nodes: take them out before the nodes go.
    DetachTree();
}

void CFTP_Server::AttachTree(ITreeControl* tree) {
    m_tree = tree;
    if (m_tree == nullptr)
        return;
    m_tree->DeleteAllItems();
    TreeItemData root;
    root.text = m_settings.address;
    root.image = root.selectedImage = TreeImage::kServer;
    root.data = this;
    m_treeItem = m_tree->InsertItem(0, root);
    InsertChildTreeItems();
}

void CFTP_Server::DetachTree() {
    if (m_tree == nullptr)
        return;
    DeleteChildTreeItems();
    m_tree->DeleteAllItems();
    m_treeItem = 0;
    m_extraTreeItems.clear();
    m_tree = nullptr;
}

void CFTP_Server::AddTransferStatistic(std::uint64_t bytes, std::uint64_t seconds) {
    // Only the front record is compared, so a changed m_openedAt makes the next transfer start a
    // new record.
    if (!m_statistics.empty() && m_statistics.front().openedAt == m_openedAt) {
        TransferStatistic& current = m_statistics.front();
        current.bytes = SaturatingAdd(current.bytes, bytes);
        current.seconds = SaturatingAdd(current.seconds, seconds);
        return;
    }
    m_statistics.push_front(TransferStatistic{m_openedAt, bytes, seconds});
}
