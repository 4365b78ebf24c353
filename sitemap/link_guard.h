#pragma once

// Bounds the work of following links. Links on real servers form loops (a link to itself, two
// links to each other) and chains whose every step names the one before several times; either
// would otherwise recurse without end or take exponential time. A guard lives for as long as a
// link operation runs, forwarded call included; the budget of steps is shared by everything
// one top-level operation follows. Used on the user-interface thread, where the site map lives.
class CLinkGuard {
public:
    CLinkGuard() {
        if (s_depth++ == 0)
            s_steps = 0;
        ++s_steps;
    }
    ~CLinkGuard() { --s_depth; }
    CLinkGuard(const CLinkGuard&) = delete;
    CLinkGuard& operator=(const CLinkGuard&) = delete;

    // False once links have been followed deeper, or more often, than any real tree needs.
    bool Allowed() const { return s_depth <= kMaxDepth && s_steps <= kMaxSteps; }

private:
    static constexpr int kMaxDepth = 64;
    static constexpr long kMaxSteps = 10000;
    static thread_local int s_depth;
    static thread_local long s_steps;
};
