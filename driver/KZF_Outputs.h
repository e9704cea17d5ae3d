#ifndef KZF_OUTPUTS_H
#define KZF_OUTPUTS_H

#include <string>

// The files a run writes. Each is written under a hidden temporary name beside its final name
// and moved over that name only when the whole run has succeeded, so that a failed or
// interrupted run never damages the output of an earlier one. An output name that exists and is
// not a regular file (a device, a FIFO) is written in place.
enum KZF_OutputKind { e_OutputImage = 0, e_OutputWrl = 1, e_OutputKzf = 2, e_OutputKinds = 3 };

// Makes the file that the output of this kind (final name as a system path) is to be written
// into and returns its name: a new empty hidden temporary "DIR/.NAME.PID.kzfc-tmp", or finalPath
// itself when that exists and is not a regular file. Empty when no file can be made there (a
// directory of that name among them).
// The first call installs the handlers that remove the temporaries when the process ends
// early (exit, SIGINT, SIGTERM, SIGHUP).
std::string KZF_StageOutput(KZF_OutputKind kind, const std::string& finalPath);

// Moves every staged temporary over its final name, the image first. On a failure the
// temporaries not yet moved are removed and the kind that failed is returned in failed.
bool KZF_CommitOutputs(KZF_OutputKind& failed);

// Removes every temporary not yet moved. Async-signal-safe: it allocates nothing.
void KZF_DiscardOutputs();

// The suffix of every temporary name.
extern const char* const KZF_TemporarySuffix;

#endif
