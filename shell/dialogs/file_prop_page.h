#pragma once

#include <QWidget>
#include <optional>

#include "shell/dialogs/system_page.h"

// A page of a property sheet (CSheetFile). It tells when the user changed something, may refuse
// its fields, and takes its values when the sheet is confirmed or Apply Now is pressed.
class CFilePropPage : public QWidget {
    Q_OBJECT

public:
    explicit CFilePropPage(QWidget* parent) : QWidget(parent) {}

    // Why the page's fields cannot be taken as they are; nothing when they can.
    virtual std::optional<PageRefusal> Check() const { return std::nullopt; }
    // Takes the page's values. Only after Check has passed.
    virtual void Apply() {}

signals:
    void Modified();
};
