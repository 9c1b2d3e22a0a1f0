// libFuzzer target: any bytes as a template, a scene, project settings and materials. Must never
// crash, hang or leak; errors are expected. Built only with -DTETHER_FUZZ=ON and clang (see
// src/platform/data/CMakeLists.txt); run e.g. `build/fuzz/src/platform/data/fuzz_data -max_total_time=60`.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../DataTestTypes.h"
#include "platform/core/Log.h"
#include "platform/data/DataLoader.h"
#include "platform/data/MaterialDesc.h"

namespace {
class NullSink : public tether::LogSink {
  public:
    void Write(std::string_view) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NullSink sink;
    static const bool quiet = [] {
        tether::Log::SetEchoToStderr(false);
        tether::Log::AddSink(&sink);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        tether::World world;
        tether::DataLoader& loader = tether::InstallDataLoader(world, datatest::TestSources());
        loader.SetFileText("levels/f.json", text);
        loader.SetFileText("scenes/F.json", text);
        loader.SetFileText("pieces/p.json", R"({"name": "P", "components": [{"type": "Marker"}]})");
        tether::DataErrors errors;
        loader.LoadTemplate("levels/f.json", errors);
        loader.BuildScene("F");
        world.LoadScene("F");
        world.Step(1.0 / 60);
        world.Step(1.0 / 60);
    }
    tether::DataErrors errors;
    tether::ParseProjectSettings(text, "assets/project.json", errors);
    tether::ParseMaterialDescs(text, "assets/materials.json", errors);
    return 0;
}
