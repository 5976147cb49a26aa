// The CLAP entry of the library: the exported record clap_entry, its init/deinit (counted: the
// tables are built by the first init and freed by the last deinit, so hosts that load the library
// twice never see them rebuilt under live plug-ins), the plug-in factory and the draft VST2
// converter factory. One descriptor and one converter per plug-in definition.
//
// Threads: any; hosts may scan and create on several threads at once, so the tables and the init
// count are locked.
#pragma once

#include "sdk/clap/clap.h"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) const clap_plugin_entry_t clap_entry;

bool AM_CLAP_entryInit(const char* bundlePath);
void AM_CLAP_entryDeinit();
const void* AM_CLAP_getFactory(const char* factoryId);
std::uint32_t AM_CLAP_factoryCount(const clap_plugin_factory_t* factory);
const clap_plugin_descriptor_t* AM_CLAP_factoryDescriptor(const clap_plugin_factory_t* factory,
                                                          std::uint32_t index);
const clap_plugin_t* AM_CLAP_factoryCreate(const clap_plugin_factory_t* factory, const clap_host_t* host,
                                           const char* pluginId);
bool AM_CLAP_convertVst2State(const clap_vst2_converter_t* converter, const clap_istream_t* vst2,
                              const clap_ostream_t* clap);
bool AM_CLAP_convertVst2Value(const clap_vst2_converter_t* converter, std::uint32_t vst2ParamId, double value,
                              clap_id* clapParamId, double* clapValue);
// The path init was given ("" before).
const char* AM_CLAP_bundlePath();
