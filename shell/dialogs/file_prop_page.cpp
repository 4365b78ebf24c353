#include "shell/dialogs/file_prop_page.h"
