#pragma once

#include "shell/dialogs/sheet_page.h"

// A page of a site-map object's property sheet (CSheetFile): it takes its values when the sheet
// is confirmed or Apply Now is pressed.
class CFilePropPage : public CSheetPage {
    Q_OBJECT

public:
    explicit CFilePropPage(QWidget* parent) : CSheetPage(parent) {}

    // Takes the page's values. Only after Check has passed.
    virtual void Apply() {}
};
