/*
 * Gives each test a fresh world and loader; the helpers set a file's text first, then load it and
 * return either the error lines or the built object.
 */
#pragma once
// A World with a data loader whose files are given as text, for the data module's tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestTypes.h"
#include "platform/core/World.h"
#include "platform/data/DataLoader.h"

namespace datatest {

using Lines = std::vector<std::string>;

class DataTest : public ::testing::Test {
  protected:
    // The list is static, so records from an earlier test in the same process would otherwise
    // remain.
    void SetUp() override { Watcher::Seen().clear(); }

    void File(const std::string& relPath, const std::string& text) { loader->SetFileText(relPath, text); }
    Lines SceneErrors(const std::string& name) { return loader->BuildScene(name).lines(); }
    Lines TemplateErrors(const std::string& path) {
        DataErrors e;
        loader->LoadTemplate(path, e);
        return e.lines();
    }
    GameObject* Template(const std::string& path) {
        DataErrors e;
        TemplateRef ref = loader->LoadTemplate(path, e);
        EXPECT_TRUE(e.ok()) << ::testing::PrintToString(e.lines());
        return ref.root.Get();
    }
    static GameObject* Child(GameObject* o, const std::string& path) {
        Transform* t = o ? o->transform().Find(path) : nullptr;
        return t ? &t->gameObject() : nullptr;
    }

    World world;
    // Declared after world because this initializer installs the loader into it.
    DataLoader* loader = &InstallDataLoader(world, TestSources());
};

}  // namespace datatest
