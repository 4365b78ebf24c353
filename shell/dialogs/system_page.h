#pragma once

#include "shell/dialogs/sheet_page.h"

struct NavloSettings;

// A page of the System Options sheet. It starts from a copy of the settings, tells when the
// user changed something, and gives back its values when the sheet is confirmed.
class CSystemPage : public CSheetPage {
    Q_OBJECT

public:
    explicit CSystemPage(QWidget* parent) : CSheetPage(parent) {}

    std::optional<PageRefusal> Check() const override = 0;
    // Writes the page's values into `settings`. Only after Check has passed.
    virtual void CopyTo(NavloSettings& settings) const = 0;

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

protected:
    void MarkModified();

private:
    bool m_modified = false;
};
