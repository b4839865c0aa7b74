// The program's send-time stages (conversions for the controller, tool changes, program stops, then the
// height map), their settings file, and putting them on the client.
#pragma once

#include "machine/conversion_stage.h"
#include "machine/height_map_stage.h"
#include "machine/program_stop_stage.h"
#include "machine/tool_change_stage.h"

class CncController;

ConversionStage& conversionStage();
ToolChangeStage& toolChangeStage();
ProgramStopStage& programStopStage();
HeightMapStage& heightMapStage();
// Reads tool_change_settings.ini on the first call of the run and gives the client the stages.
void installSendStages(CncController& client);
// The conversions the next jobs take; the estimate follows them.
void setConversionOptions(CncController& client, const ConversionOptions& options);
// Sanitises, hands the settings to the stage for the next job and writes them to the file.
void saveToolChangeSettings(ToolChangeSettings settings);
