/*
 * Holds one instance of each send stage for the run and installs them on a CncController in a
 * fixed order: conversion, tool change, program stop, then height map. installSendStages reads the
 * tool change settings file on its first call only; every call refreshes the plate thickness and
 * the tool offset lookup before handing the list to the client. The public accessors,
 * setConversionOptions and saveToolChangeSettings all reach the same objects that are handed to
 * the client.
 */
#include "machine/send_stages_setup.h"

#include <memory>

#include "app/data_directory.h"
#include "grbl/cnc_controller.h"
#include "machine/probe_settings.h"

namespace {

// Created on first use; the same pointers are passed to the client, so changes made through the
// accessors reach the installed stages.
std::shared_ptr<ConversionStage>& convertStage() {
    static auto stage = std::make_shared<ConversionStage>();
    return stage;
}

std::shared_ptr<ToolChangeStage>& toolStage() {
    static auto stage = std::make_shared<ToolChangeStage>();
    return stage;
}

std::shared_ptr<ProgramStopStage>& stopStage() {
    static auto stage = std::make_shared<ProgramStopStage>();
    return stage;
}

std::shared_ptr<HeightMapStage>& mapStage() {
    static auto stage = std::make_shared<HeightMapStage>();
    return stage;
}

}  // namespace

ConversionStage& conversionStage() { return *convertStage(); }
ToolChangeStage& toolChangeStage() { return *toolStage(); }
ProgramStopStage& programStopStage() { return *stopStage(); }
HeightMapStage& heightMapStage() { return *mapStage(); }

void installSendStages(CncController& client) {
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        ToolChangeSettings settings;
        readToolChangeSettingsFile(toolChangeSettingsPath(), settings);
        toolStage()->setSettings(settings);
    }
    loadProbeSettings();
    // Read at each install, so a changed plate thickness applies from the next call.
    toolStage()->setPlateThickness(probeSettings().plateThickness);
    // G43 Hn takes the length the tool change measured for the tool.
    convertStage()->setToolOffsets([](int tool) { return toolStage()->measuredOffset(tool); });
    client.setSendStages({convertStage(), toolStage(), stopStage(), mapStage()});
}

void setConversionOptions(CncController& client, const ConversionOptions& options) {
    convertStage()->setOptions(options);
    // The compatibility report is noted only when the client has one.
    if (const auto report = client.getCompatibility()) convertStage()->noteCompatibility(*report);
    client.sendStagesChanged();
}

void saveToolChangeSettings(ToolChangeSettings settings) {
    // The file is written before the stage receives the settings.
    writeToolChangeSettingsFile(toolChangeSettingsPath(), settings);
    toolStage()->setSettings(settings);
}
