/*
 * Supplies the base delegate's default folder name by overwriting the caller's string.
 */
#include "app/AppDelegate.h"

#include "app/toolkit/PString.h"

void AppDelegate::dataFolderName(PString& out) {
    out.assign("");
}
