// Leaves no file dialog open and no chosen file waiting, so that a failed test cannot hand its request on.
#pragma once

#include "ui/file_dialog/file_dialog.h"
#include "ui_bench.h"

namespace uitest {

inline void closeFileDialogs(UiBench& bench) {
    for (int i = 0; i < 4 && fileDialogBusy(); ++i) {
        if (bench.has("file_overwrite_cancel"))
            bench.click("file_overwrite_cancel");
        else if (bench.has("file_browser_cancel"))
            bench.click("file_browser_cancel");
        else
            bench.frame();
    }
    for (FilePurpose purpose : {FilePurpose::OpenProgram, FilePurpose::ImportConfig, FilePurpose::ExportConfig}) {
        takeChosenFile(purpose);
    }
}

}  // namespace uitest
