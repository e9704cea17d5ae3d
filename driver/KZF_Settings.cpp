#include "KZF_Settings.h"

#include "COM_Assert.h"
#include "COM_Log.h"
#include "KZF_Outputs.h"
#include "MPG_Ifs.h"

int KZF_ResetSettings()
{
    MPG_getGlobalIfsQ().reset();
    // The defaults are the member initialisers; owned texts and blocks are released here.
    KZF_settings = KZF_Settings();
    COM_SetLogStream(stderr);
    // Temporaries of an earlier run in this process that did not finish.
    KZF_DiscardOutputs();
    return 0;
}

void KZF_SetExitOnError(bool exitOnError)
{
    KZF_settings.exitOnError = exitOnError;
}

void KZF_MakeOutputNames()
{
    KZF_Settings& s = KZF_settings;
    COM_ASSERT(s.outputBaseName.has_value(), "KZF_MakeOutputNames: no output base name");
    const std::string& base = *s.outputBaseName;
    s.logName = base + ".log";
    s.wrlName = base + ".wrl";
    s.jpgName = base + ".jpg";
    s.kzfName = base + ".kzf";
}
