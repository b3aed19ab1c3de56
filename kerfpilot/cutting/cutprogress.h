#pragma once
// Where a run of the cutting or simulation screen stands, and the positions of the machine's
// moving parts that the scene draws.

#include <array>
#include <cstdint>

class CuttingJob;

struct CutProgress {
    // Bits of motion: which simulated axes move (on the cutting screen 0x10 marks a cut piece on
    // the table).
    static constexpr std::uint32_t kGripperMoving = 0x04;
    static constexpr std::uint32_t kSawForward = 0x08;
    static constexpr std::uint32_t kSawReturning = 0x10;

    CutProgress() = default;

    void Reset();
    void SetBoardSizes(double length, double width, double thickness);
    void BeginLoad();
    void BeginSimulatedLoad(int liftBoardCount);
    // The run at the start of the job's group: none of its cuts made, no stroke under way.
    void BeginGroup(const CuttingJob& job, int group);

    double boardLength = 0.0;  // the job's sheet size, mm
    double boardWidth = 0.0;
    double boardThickness = 0.0;
    std::int32_t currentGroup = 0;
    std::int32_t startGroup = 0;
    std::int32_t continuousCount = 0;  // the run covers startGroup .. startGroup + continuousCount
    std::int32_t groupCount = 0;
    std::int32_t groupBoard = -1;  // boardIndex of the current group, -1 none
    std::int32_t itemIndex = -1;   // main cut in progress, -1 none
    std::int32_t repeatIndex = 0;
    std::int32_t cutDone = 0;  // 1 once the saw stroke of the current cut is made
    std::uint32_t motion = 0;
    std::int32_t liftBoards = 0;
    std::int32_t pushedBoards = 0;
    std::int32_t tableBoards = 0;
    std::int32_t workpieceBoards = 0;
    std::int32_t carried = 0;  // 1 while the gripper carries the boards on the table
    std::int32_t firstLoad = 0;
    std::int32_t boardsPerPush = 1;

private:
    void ClearBoardCounts();
};

// The moving parts of the machine scene, as indexes into the axis position arrays.
enum AxisSlot : int {
    PushFeed = 0,
    LiftStackY = 1,
    PushedStack = 2,
    TableStack = 3,
    PushTarget = 4,
    Gripper = 5,
    LiftTable = 6,
    SawCarriage = 7,
    SawBlade = 8,
};

constexpr int kAxisSlotCount = 9;

// Start, target and current position of every slot, in scene metres.
struct AxisSlots {
    std::array<double, kAxisSlotCount> Start{};
    std::array<double, kAxisSlotCount> Target{};
    std::array<double, kAxisSlotCount> Current{};
};
