/*
 * Owns one Camada_BaseDados, built on the first instance() call from the stored host, engine and
 * paths, and destroyed by release or the destructor.
 */
#include "db/layer/program_layer.h"

namespace taliv {

ProgramLayer::ProgramLayer(Host& host, dao::Engine& engine, const ProgramPaths& paths)
    : host_(host), engine_(engine), paths_(paths) {}

ProgramLayer::~ProgramLayer() {
    release();
}

Camada_BaseDados& ProgramLayer::instance() {
    if (!instance_)
        instance_ = newInstance();
    return *instance_;
}

std::unique_ptr<Camada_BaseDados> ProgramLayer::newInstance() const {
    return std::make_unique<Camada_BaseDados>(host_, engine_, paths_);
}

void ProgramLayer::release() {
    try {
        // A second release finds the pointer empty and does nothing.
        instance_.reset();
    } catch (...) {
        // Shutdown goes on whatever the database says.
    }
}

}  // namespace taliv
