#pragma once

// Bounds how deeply link resolution may nest. Links on real servers form loops (a link to
// itself, two links to each other); following one would otherwise recurse without end.
// Used on the user-interface thread, where the whole site map lives.
class CLinkGuard {
public:
    CLinkGuard() { ++s_depth; }
    ~CLinkGuard() { --s_depth; }
    CLinkGuard(const CLinkGuard&) = delete;
    CLinkGuard& operator=(const CLinkGuard&) = delete;

    // False once links have been followed through more levels than any real tree needs.
    bool Allowed() const { return s_depth <= kMaxDepth; }

private:
    static constexpr int kMaxDepth = 64;
    static thread_local int s_depth;
};
