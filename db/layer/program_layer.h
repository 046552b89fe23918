// ProgramLayer: the program-wide database layer instance, shared by the console, the theme of
// its window and the product lookup. Created on first use with the program's host, engine and
// paths, kept for the whole run and released at shutdown (or when the start-up check refuses the
// database). The program context owns the one the console uses; the host, the engine and the
// paths must outlive it. Window thread only.
#pragma once

#include <memory>

#include "db/layer/Camada_BaseDados.h"
#include "platform/host.h"
#include "platform/program_paths.h"

namespace taliv {

class ProgramLayer {
  public:
    ProgramLayer(Host& host, dao::Engine& engine, const ProgramPaths& paths);
    ~ProgramLayer();
    ProgramLayer(const ProgramLayer&) = delete;
    ProgramLayer& operator=(const ProgramLayer&) = delete;

    // The instance, created on first use; later calls return the same one.
    Camada_BaseDados& instance();
    // The instance while it exists, else nullptr.
    Camada_BaseDados* existing() const { return instance_.get(); }
    // A further instance on the same host, engine and paths: a second connection of its own.
    std::unique_ptr<Camada_BaseDados> newInstance() const;
    // Releases the instance, which closes its database; every failure is ignored. Safe to call
    // when it does not exist.
    void release();

  private:
    Host& host_;
    dao::Engine& engine_;
    const ProgramPaths& paths_;
    std::unique_ptr<Camada_BaseDados> instance_;
};

}  // namespace taliv
