#pragma once

#include "common/stepping_worker.h"
#include "sitemap/ftp_node.h"

// Passes every deletion in the site map to a worker while in scope, as the document does while
// its dialog runs one: for running a worker without a document (navlo-tool, tests). The site
// map has one deletion listener; this one takes its place for its lifetime.
class CForwardDeletions : public INodeDeletionListener {
public:
    explicit CForwardDeletions(CSteppingWorker& worker) : m_worker(worker) {
        CFTP_Node::SetDeletionListener(this);
    }
    ~CForwardDeletions() override { CFTP_Node::SetDeletionListener(nullptr); }
    CForwardDeletions(const CForwardDeletions&) = delete;
    CForwardDeletions& operator=(const CForwardDeletions&) = delete;
    void NodeDeleted(CFTP_Node* node) override { m_worker.NodeDeleted(node); }

private:
    CSteppingWorker& m_worker;
};
