#include "app/AppDelegate.h"

#include "app/PString.h"

void AppDelegate::dataFolderName(PString& out) {
    out.assign("");
}
