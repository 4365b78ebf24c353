#pragma once

// Each test class of shell_views_tests runs through one of these (QTest::qExec).
int RunTreeControlTests(int argc, char** argv);
int RunFileListModelTests(int argc, char** argv);
int RunFolderTreeViewTests(int argc, char** argv);
int RunFileListViewTests(int argc, char** argv);
int RunViewsSessionTests(int argc, char** argv);
int RunViewDropTests(int argc, char** argv);
