// The shape puzzle's physical flow on this module, with a stand-in for the game's shape component:
// a two-cell piece on a board with a slot, turned a quarter turn by its holder, dropping through the
// slot into its holder's trigger, released with a push and counted cell by cell in a trough; and a
// turn that strikes a resting piece and is snapped back.
#include "PhysicsFixture.h"

namespace tether::test {
namespace {

// What the game's shape component asks of physics, in the same order.
class PieceProbe : public Component {
public:
    static constexpr const char* kTypeName = "PieceProbe";
    Ref<GameObject> holder;
    Ref<Collider> holderTrigger;
    bool rotating = false, struck = false, released = false;
    Vec3 strikePoint{0.0f};
    Vec3 prePosition{0.0f};
    Quat preRotation{1, 0, 0, 0};
    Ref<GameObject> originalParent;

    Rigidbody& body() const { return *GetComponent<Rigidbody>(); }

    void BeginTurn() {
        rotating = true;
        originalParent = transform().parent() ? &transform().parent()->gameObject() : nullptr;
        transform().SetParent(&holder->transform());
        prePosition = transform().position();
        preRotation = transform().rotation();
    }
    void SnapBack() {  // a struck turn, at the next update of the turn
        transform().SetParent(originalParent ? &originalParent->transform() : nullptr);
        body().velocity = body().angularVelocity = Vec3(0.0f);
        transform().SetRotation(preRotation);
        transform().SetPosition(prePosition);
        body().isKinematic = true;
        body().constraints = RigidbodyConstraints::All;
    }
    void EndTurn() {  // a clean turn: free to drop, rotation still frozen
        transform().SetParent(originalParent ? &originalParent->transform() : nullptr);
        body().isKinematic = false;
        body().constraints = RigidbodyConstraints::FreezeRotation;
        body().velocity = body().angularVelocity = Vec3(0.0f);
        rotating = false;
    }

protected:
    void OnSceneStart() override {
        body().isKinematic = true;
        body().constraints = RigidbodyConstraints::All;
    }
    void OnContactBegan(const Contact& c) override {
        if (rotating && !struck && c.otherObject->CompareTag("ShapeObject")) {
            struck = true;
            strikePoint = c.points[0];
        }
    }
    void OnTriggerEntered(Collider& other) override {
        if (!other.gameObject().CompareTag("Holder") || holderTrigger.Get() != &other) return;
        transform().SetParent(nullptr);
        body().constraints = RigidbodyConstraints::None;
        released = true;
        other.SetEnabled(false);
        body().isKinematic = false;
        body().AddImpulse({0, 0, 3});
        SetEnabled(false);
    }
};

class TroughProbe : public Component {
public:
    static constexpr const char* kTypeName = "TroughProbe";
    int counted = 0;

protected:
    void OnTriggerEntered(Collider& other) override {
        if (!other.gameObject().CompareTag("Shape")) return;
        ++counted;
        other.gameObject().SetActive(false);
    }
};

class ShapeLevelTest : public PhysicsTest {
protected:
    // A board (top at y = 0) with a slot x in [-0.55, 0.55], z in [-1.55, 0.55]: a domino standing
    // along -z from the pivot fits, one lying along +x does not.
    void Board() {
        struct Slab {
            Vec3 center, size;
        };
        const Slab slabs[] = {{{-3.275f, -0.1f, -0.5f}, {5.45f, 0.2f, 10}},
                              {{3.275f, -0.1f, -0.5f}, {5.45f, 0.2f, 10}},
                              {{0, -0.1f, 2.775f}, {1.1f, 0.2f, 4.45f}},
                              {{0, -0.1f, -3.775f}, {1.1f, 0.2f, 4.45f}}};
        for (const Slab& s : slabs) Box(Object("Board", s.center), s.size);
        GameObject* trough = Object("Trough", {0, -5, 0});
        Box(trough, {20, 1, 20}, true);
        counter = trough->AddComponent<TroughProbe>();
    }

    PieceProbe* Piece(const std::string& name, const Vec3& at, const Vec3& pivot) {
        GameObject* holder = Object(name + "Holder", pivot);
        GameObject* trigger = Object(name + "HolderTrigger", pivot + Vec3(0, -0.4f, 0), &holder->transform());
        trigger->SetTag("Holder");
        BoxCollider* volume = Box(trigger, {0.8f, 0.3f, 0.8f}, true);
        GameObject* root = Object(name, at);
        root->SetTag("ShapeObject");
        root->AddComponent<Rigidbody>();
        for (int i = 0; i < 2; ++i) {
            GameObject* cell = Object(name + "Cell" + std::to_string(i), at + Vec3(float(i), 0, 0), &root->transform());
            cell->SetTag("Shape");
            Box(cell, {0.9f, 0.2f, 0.9f});
        }
        auto* probe = root->AddComponent<PieceProbe>();
        probe->holder = holder;
        probe->holderTrigger = volume;
        return probe;
    }

    // The holder's quarter turn about its up axis over 0.35 s (21 frames); `onStep` runs after each.
    void Turn(PieceProbe& p, const std::function<void()>& onStep = {}) {
        p.BeginTurn();
        Transform& h = p.holder->transform();
        const Quat start = h.localRotation();
        for (int i = 1; i <= 21; ++i) {
            h.SetLocalRotation(start * EulerToQuat({0, 90.0f * float(i) / 21.0f, 0}));
            Frame();
            if (onStep) onStep();
        }
    }

    TroughProbe* counter = nullptr;
};

TEST_F(ShapeLevelTest, CleanTurnDropsThePieceIntoItsHolderAndTheTroughCountsEachCell) {
    Board();
    PieceProbe* piece = Piece("A", {0, 0.1f, 0}, {0, 0, 0});
    Frame(30);
    EXPECT_NEAR(piece->transform().position().y, 0.1f, 1e-5f) << "resting, frozen";
    Turn(*piece);
    // The quarter turn carried the piece along: its far cell now lies along -z.
    EXPECT_NEAR(world.Find("ACell1")->transform().position().z, -1.0f, 1e-3f);
    piece->EndTurn();
    Frame(180);
    EXPECT_TRUE(piece->released);
    EXPECT_FALSE(world.Find("AHolderTrigger")->GetComponent<BoxCollider>()->enabled());
    EXPECT_EQ(counter->counted, 2);
}

TEST_F(ShapeLevelTest, PieceThatDoesNotFitRestsOnTheBoard) {
    Board();
    PieceProbe* piece = Piece("A", {0, 0.1f, 0}, {0, 0, 0});
    Frame(5);
    piece->EndTurn();  // freed without a turn: lying along +x it spans the slot's edge
    Frame(120);
    EXPECT_FALSE(piece->released);
    EXPECT_NEAR(piece->transform().position().y, 0.1f, 0.02f);
    EXPECT_EQ(counter->counted, 0);
}

TEST_F(ShapeLevelTest, StruckTurnSnapsBackToTheExactFormerPose) {
    Board();
    PieceProbe* turning = Piece("A", {0, 0.1f, 0}, {0, 0, 0});
    PieceProbe* resting = Piece("B", {1, 0.1f, -1.3f}, {3, 0, -1.3f});
    Frame(5);
    const Vec3 before = turning->transform().position();
    const Quat beforeRotation = turning->transform().rotation();
    bool snapped = false;
    Turn(*turning, [&] {
        if (turning->struck && !snapped) {
            snapped = true;
            turning->SnapBack();
        }
    });
    ASSERT_TRUE(turning->struck);
    EXPECT_FALSE(resting->struck) << "a resting piece is not turning";
    EXPECT_EQ(turning->transform().position(), before);
    EXPECT_LT(glm::length(glm::vec4(turning->transform().rotation().x - beforeRotation.x,
                                    turning->transform().rotation().y - beforeRotation.y,
                                    turning->transform().rotation().z - beforeRotation.z,
                                    turning->transform().rotation().w - beforeRotation.w)),
              1e-6f);
    // The strike point lies between the two pieces.
    EXPECT_GT(turning->strikePoint.x, 0.3f);
    EXPECT_LT(turning->strikePoint.z, -0.4f);
    // Frozen where it was put back, whatever the holder does next.
    Frame(30);
    EXPECT_EQ(turning->transform().position(), before);
    EXPECT_EQ(counter->counted, 0);
}

}  // namespace
}  // namespace tether::test
