#pragma once

// Each test class of shell_dialogs_tests, run by the one main().
int RunMessageDialogTests(int argc, char** argv);
int RunSheetSystemTests(int argc, char** argv);
int RunSheetFileTests(int argc, char** argv);
int RunDocumentDialogsTests(int argc, char** argv);
int RunWorkerDialogsTests(int argc, char** argv);
int RunMacroDialogsTests(int argc, char** argv);
int RunFindAllServersDialogTests(int argc, char** argv);
