/*
 * Keeps a macro as a flat list of owned steps, where servers and groups exist only as marker
 * steps, so a step's surroundings are found by walking the list. Callers name a step by pointer;
 * IndexOf turns it into a position, with the list size meaning not found. CopyMacro and
 * MacroFingerprint both work from step classes and properties, one to rebuild a macro, the other
 * to compare it.
 */
#include "macro/macro.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "common/string_ids.h"

std::size_t CMacro::IndexOf(const CMacroStep* step) const {
    const auto found = std::find_if(m_steps.begin(), m_steps.end(),
                                    [step](const auto& s) { return s.get() == step; });
    return static_cast<std::size_t>(found - m_steps.begin());
}

CMacroStep* CMacro::AddStep(const MacroStepClass& stepClass, const CMacroStep* after) {
    // With 3 steps, an unknown `after` gives 3 + 1 = 4, which the next test rejects, while a null
    // one gives 3, a plain append.
    const std::size_t at = after ? IndexOf(after) + 1 : m_steps.size();
    if (at > m_steps.size())
        return nullptr;
    try {
        std::unique_ptr<CMacroStep> step = stepClass.create();
        if (!step)
            return nullptr;
        step->InitProperties();
        return m_steps.insert(m_steps.begin() + static_cast<std::ptrdiff_t>(at), std::move(step))
            ->get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CMacroStep* CMacro::AppendStep(std::unique_ptr<CMacroStep> step) {
    m_steps.push_back(std::move(step));
    return m_steps.back().get();
}

bool CMacro::RemoveStep(const CMacroStep* step) {
    const std::size_t at = IndexOf(step);
    if (at == m_steps.size())
        return false;
    m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool CMacro::MoveSteps(std::size_t first, std::size_t end, std::size_t before) {
    if (first >= end || end > m_steps.size() || before > m_steps.size() ||
        (before > first && before < end))
        return false;
    const auto at = [this](std::size_t i) {
        return m_steps.begin() + static_cast<std::ptrdiff_t>(i);
    };
    // Moving a block is a rotation of the span between it and its goal: in A B C D E, moving [1,
    // 3) before 5 gives A D E B C, before 0 gives B C A D E. A goal equal to `first` or `end`
    // changes nothing and still returns true.
    if (before <= first)
        std::rotate(at(before), at(first), at(end));
    else
        std::rotate(at(first), at(end), at(before));
    return true;
}

namespace {

// get() yields a non-const step even from a const list, so GetLastServerText adds the const
// itself.
template <class Steps> auto LastServer(Steps& steps) -> decltype(steps.begin()->get()) {
    const auto found = std::find_if(steps.rbegin(), steps.rend(), [](const auto& s) {
        return s->GetStepKind() == STEP_KIND_START_SERVER;
    });
    return found == steps.rend() ? nullptr : found->get();
}

} // namespace

std::string CMacro::GetLastServerText() const {
    const CMacroStep* server = LastServer(m_steps);
    return server ? server->GetDisplayText() : std::string();
}

void CMacro::SetLastServer(const std::string& path) {
    if (CMacroStep* server = LastServer(m_steps))
        server->SetProperty(IDS_PROP_SERVER, path);
}

CMacroStep* CMacro::FindEnclosingGroup(const CMacroStep* step) const {
    std::size_t at = IndexOf(step);
    // A pointer not in the list returns here, before it is dereferenced.
    if (at == m_steps.size())
        return nullptr;
    switch (step->GetStepKind()) {
    case STEP_KIND_START_GROUP:
        return m_steps[at].get();
    case STEP_KIND_END_GROUP:
        if (at == 0)
            return nullptr;
        // Without this the walk would meet the group end at once and find no group.
        --at;
        break;
    default:
        break;
    }
    // The test comes before the decrement, so from position 2 the body sees 2, 1, 0 and no wrapped
    // index.
    for (std::size_t i = at + 1; i-- > 0;) {
        switch (m_steps[i]->GetStepKind()) {
        case STEP_KIND_START_GROUP:
            return m_steps[i].get();
        case STEP_KIND_END_GROUP:
        case STEP_KIND_START_SERVER:
            return nullptr;
        case STEP_KIND_ACTION:
            break;
        }
    }
    return nullptr;
}

// Step pointers stay valid but now belong to the other macro.
void CMacro::SwapContents(CMacro& other) {
    m_steps.swap(other.m_steps);
    m_name.swap(other.m_name);
}

std::unique_ptr<CMacro> CopyMacro(const CMacro& macro) {
    auto copy = std::make_unique<CMacro>(macro.GetName());
    copy->SetOrigin(macro.Origin());
    for (const auto& step : macro.Steps()) {
        std::unique_ptr<CMacroStep> same = step->GetRuntimeClass().create();
        same->Properties() = step->Properties();
        copy->AppendStep(std::move(same));
    }
    return copy;
}

std::string MacroFingerprint(const CMacro& macro) {
    // Each text with its length in front, so that no two different macros give the same one.
    std::string fingerprint;
    // "ab", "c" becomes 2:ab1:c, while "a", "bc" becomes 1:a2:bc.
    const auto add = [&fingerprint](std::string_view text) {
        fingerprint += std::to_string(text.size());
        fingerprint += ':';
        fingerprint += text;
    };
    add(macro.GetName());
    fingerprint += std::to_string(macro.Steps().size()) + ';';
    for (const auto& step : macro.Steps()) {
        add(step->GetRuntimeClass().name);
        // The count marks where this step's properties end and the next step's class name begins.
        fingerprint += std::to_string(step->Properties().size()) + ';';
        for (const auto& [name, value] : step->Properties()) {
            add(name);
            add(value);
        }
    }
    return fingerprint;
}
