/*
 * Checks that a default-constructed InstallationSettings holds the expected current connect string
 * and, in order, the former connect strings it still recognises.
 */
#include <gtest/gtest.h>

#include "db/engine/engine.h"
#include "db/engine/error_numbers.h"
#include "db/engine/scripted_transport.h"
#include "db/installation_settings.h"

namespace taliv::dao {
namespace {

TEST(EngineInterface, DefaultsOfTheInstallationSettings) {
    InstallationSettings settings;
    EXPECT_EQ(settings.databaseConnect(), ";pwd=quintajo");
    EXPECT_EQ(settings.formerDatabaseConnects(),
              (std::vector<std::string>{";pwd=fenirado", ";pwd=gustrela"}));
}

}  // namespace
}  // namespace taliv::dao
