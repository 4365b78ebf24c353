/*
 * Holds what files and folders share: the listener told of each deletion, optional text kept in a
 * separately allocated block, and renaming within the parent's tables. It also defines the
 * per-thread state behind the link guard and the list of links being refreshed.
 */
#include "sitemap/ftp_node.h"

#include "sitemap/ftp_directory.h"
#include "sitemap/link_guard.h"
#include "sitemap/refreshing_links.h"

INodeDeletionListener* CFTP_Node::s_deletionListener = nullptr;

CFTP_Node::~CFTP_Node() {
    if (s_deletionListener)
        s_deletionListener->NodeDeleted(this);
}

const std::string& CFTP_Node::EmptyText() {
    static const std::string empty;
    return empty;
}

CFTP_Node::Extras& CFTP_Node::MakeExtras() {
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

const std::string& CFTP_Node::GetDescription() const {
    return m_extras ? m_extras->description : EmptyText();
}

void CFTP_Node::SetDescription(std::string description) {
    // Clearing a description that was never set allocates nothing.
    if (description.empty() && !m_extras)
        return;
    MakeExtras().description = std::move(description);
}

void CFTP_Node::GetName(std::string& name) const {
    name = m_parent ? m_name : std::string("/");
}

void CFTP_Node::Rename(const std::string& newName) {
    if (newName == m_name)
        return;
    if (m_parent == nullptr) {
        m_name = newName;
        return;
    }
    // Out of the table under the old key, renamed, back in under the new one; the displaced
    // sibling (if any) is deleted once this node is safely back in.
    if (IsFolder()) {
        auto self = m_parent->m_folders.Take(m_name);
        m_name = newName;
        m_parent->m_folders.Put(std::move(self));
    } else {
        auto self = m_parent->m_files.Take(m_name);
        m_name = newName;
        m_parent->m_files.Put(std::move(self));
    }
}

thread_local int CLinkGuard::s_depth = 0;
thread_local long CLinkGuard::s_steps = 0;
thread_local std::vector<const CFTP_Node*> CRefreshingLink::s_links;

// True for a link being refreshed and for each folder above it, so a folder can tell which
// children must survive.
bool CRefreshingLink::Holds(const CFTP_Node* node) {
    for (const CFTP_Node* link : s_links)
        for (const CFTP_Node* at = link; at != nullptr; at = at->GetParent())
            if (at == node)
                return true;
    return false;
}
