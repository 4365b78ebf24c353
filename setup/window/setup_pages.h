#pragma once

#include <QString>
#include <string>

class QCheckBox;
class QLineEdit;
class QPixmap;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The wizard's six pages and the controls the window reads. Each page is built once, filled
// from the wizard's values.
struct SetupPages {
    QWidget* welcome = nullptr;
    QWidget* licence = nullptr;
    QCheckBox* licenceAccept = nullptr;
    QWidget* email = nullptr;
    QLineEdit* emailBox = nullptr;
    QWidget* folder = nullptr;
    QLineEdit* folderBox = nullptr;
    QPushButton* browse = nullptr;
    QWidget* group = nullptr;
    QLineEdit* groupBox = nullptr;
    QTreeWidget* groupTree = nullptr;
    QWidget* ready = nullptr;
};

struct SetupPageValues {
    QString licenceText;
    std::string email;
    std::string destination;
    std::string groupName;
    std::string programsFolder; // the group tree's root; empty when there is none
};

SetupPages BuildSetupPages(const SetupPageValues& values, QWidget* parent);

// The relative path of the tree's current item below the root: the folder names joined by "/",
// empty for the root or no item.
std::string SelectedMenuPath(const QTreeWidget& tree);

// The picture at the wizard's left.
QPixmap SetupPicture();
