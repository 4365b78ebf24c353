#pragma once

#include <vector>

class CFTP_Node;

// The folder links whose refresh is being begun, ended or cancelled at this moment. A link's
// refresh is its target's, and the target may be the link's own folder or one above it: the
// target's refresh would then delete the link, or the folder holding it, in the middle of the
// link's own call. A folder keeps such a child through its refresh. Used on the user-interface
// thread, where the site map lives.
class CRefreshingLink {
public:
    explicit CRefreshingLink(const CFTP_Node* link) { s_links.push_back(link); }
    ~CRefreshingLink() { s_links.pop_back(); }
    CRefreshingLink(const CRefreshingLink&) = delete;
    CRefreshingLink& operator=(const CRefreshingLink&) = delete;

    // Whether any link's refresh is running now.
    static bool Any() { return !s_links.empty(); }
    // Whether `node` is such a link or holds one somewhere below it.
    static bool Holds(const CFTP_Node* node);

private:
    static thread_local std::vector<const CFTP_Node*> s_links;
};
