#pragma once

#include "export/queue/export_job_result.h"
#include "export/request/export_request.h"

namespace rhv::exporting {

class ExportQueue;

// Carries out one export on the export queue's worker: settles the job, pre-reads its sources,
// analyses the sounds its visualizations draw from, prepares the mix and the optional loudness
// pass, renders every frame through a program frame queue of its own into the export encoder, or
// hands over the decoded picture of a frame that shows one source frame unaltered (twice for a
// two-pass job), and publishes the file under a staging record, or hands the frames
// to the image sequence export; side files and statistics follow. The queue's job runner: pass
// it to the ExportQueue constructor. Everything it reports travels in the result.
ExportJobCompleted RunExportJob(ExportRequest request, ExportQueue& queue);

// Jobs that start from now on send every frame through the compositor, also the frames that
// could go to the encoder as decoded: for comparing the two paths in tests and benchmarks.
void SetExportComposeEveryFrame(bool compose);

}  // namespace rhv::exporting
