/*
 * Keeps the last reported error in the shared settings and shows errors and warnings under one
 * caption.
 */
#include "KZF_Platform.h"
#include "KZF_Settings.h"

#include "COM_Log.h"

#include <cstdlib>

namespace {
const char* const kReportCaption = "VRML Parse Error";
}

bool KZF_Error(const char* message, int code, bool exitNow)
{
    KZF_Settings& s = KZF_settings;
    s.errorCode = code;
    s.errorMessage = message;
    KZF_MessageBox(message, kReportCaption);
    if (exitNow) {
        FILE* log = COM_GetLogStream();
        if (log != stderr) {
            std::fclose(log);
            // Code that runs during exit may still ask for the log stream, so it must not find the
            // closed one.
            COM_SetLogStream(stderr);
        }
        std::exit(code);
    }
    return s.errorCode == 0;
}

bool KZF_Warning(const char* message)
{
    KZF_MessageBox(message, kReportCaption);
    return true;
}

int KZF_GetErrorCode()
{
    return KZF_settings.errorCode;
}
