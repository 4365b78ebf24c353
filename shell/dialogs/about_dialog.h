#pragma once

class QWidget;

// "About navlo ": the program's icon, its name and version, and OK.
void RunAboutDialog(QWidget* parent);
