/*
 * Asks how many levels of subfolders to refresh and returns one int, with -1 standing for all
 * levels.
 */
#include "shell/dialogs/refresh_subfolders_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/dialogs/dialog_support.h"

namespace {

// Upper limit of the spin box alone; refreshing without a limit is asked for with the check box.
constexpr int kMaxLevels = 9999;

} // namespace

CRefreshSubfoldersDialog::CRefreshSubfoldersDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(TableText(IDS_REFRESHDLG_SUB_TITLE));

    m_levels = new QSpinBox(this);
    m_levels->setObjectName(QStringLiteral("levels"));
    m_levels->setRange(0, kMaxLevels);
    // The dialog starts at one level each time; RunRefreshSubfoldersDialog does not read the
    // incoming `depth`.
    m_levels->setValue(1);
    m_allLevels = new QCheckBox(TableText(IDS_REFRESHDLG_REFRESH_ALL_LEVELS), this);
    m_allLevels->setObjectName(QStringLiteral("allLevels"));
    // toggled carries the new state, so checking the box disables the number. The number is kept
    // and is usable again once the box is cleared.
    connect(m_allLevels, &QCheckBox::toggled, m_levels, &QSpinBox::setDisabled);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(TableText(IDS_REFRESHDLG_NUMBER_OF_LEVELS), m_levels);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_allLevels);
    layout->addWidget(buttons);
}

int CRefreshSubfoldersDialog::Depth() const {
    // The spin box yields 0 to 9999, so -1 cannot be mistaken for a typed number. The check box
    // wins over whatever number is still shown.
    return m_allLevels->isChecked() ? -1 : m_levels->value();
}

bool RunRefreshSubfoldersDialog(QWidget* parent, int& depth) {
    CRefreshSubfoldersDialog dialog(parent);
    // On Cancel or closing, `depth` keeps the caller's value, so it may be used only after a true
    // result.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    depth = dialog.Depth();
    return true;
}
