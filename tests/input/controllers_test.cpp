// Controllers, driven by SDL's virtual joysticks: arrival and hand-over, removal, translation of
// named elements (a pad whose d-pad is a hat), and reading buttons, axes and hats.
#include <SDL.h>

#include <cmath>

#include "input/input_fixture.h"

namespace bramo {
namespace {

using test::logged;

// Each test starts with the joystick and game-controller subsystems on and an empty event queue.
class Controllers : public test::Input {
protected:
    void SetUp() override {
        Input::SetUp();
        // Both subsystems are needed: the game-controller part reads the mappings, and the
        // joystick part provides the virtual devices.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // Flushing drops events left over before the test, so update sees only the test's own
        // arrivals.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        logged([] { input::shutdown_input(); });
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        Input::TearDown();
    }

    // Attaches a pad (6 axes, 11 buttons, one hat) and returns its instance id. As a game
    // controller, its d-pad is the hat and its sticks and triggers are the axes.
    static int attach(bool game_controller) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 6;
        desc.nbuttons = 11;
        desc.nhats = 1;
        desc.vendor_id = 0x1234;
        // The product ids differ so that the two kinds get different GUIDs, and their mappings do
        // not overwrite each other.
        desc.product_id = game_controller ? 0x0001 : 0x0002;
        desc.name = game_controller ? "Hat Pad" : "Plain Stick";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        char guid[64];
        // The GUID string of the new device index becomes the key of the mapping added below.
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
        if (game_controller) {
            const std::string mapping = std::string(guid) +
                                        ",Hat Pad,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,"
                                        "rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:h0.1,dpright:h0.2,"
                                        "dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1,rightx:a2,righty:a3,"
                                        "lefttrigger:a4,righttrigger:a5,";
            EXPECT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
        } else {
            // No layout known for it: a plain joystick.
            SDL_GameControllerAddMapping((std::string(guid) + ",Plain Stick,").c_str());
        }
        // The instance id is returned, because the input code keys controllers by it and not by
        // device index.
        return SDL_JoystickGetDeviceInstanceID(index);
    }

    // Returns the current device index of an instance id, or -1 when no attached device has it.
    static int index_of(int id) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
        return -1;
    }

    // .at throws if the id is not an open controller.
    static SDL_Joystick* joy(int id) { return input::__controllers.at(id).joystick; }
};

TEST_F(Controllers, ArrivalGoesToPlayerZeroOnceAndThenToPlayersWithout) {
    const int a = attach(true);
    auto log = update();
    EXPECT_EQ(log, std::vector<std::string>{"  . Game controller " + std::to_string(a) +
                                            " opened and assigned to player 0."});
    // Ctrlr_which takes a player number and returns that player's controller id, or -1.
    EXPECT_EQ(input::ctrlr_which(0), a);
    EXPECT_EQ(input::ctrlr_count(), 1);
    EXPECT_EQ(input::ctrlr_name(a), "Hat Pad");
    EXPECT_EQ(input::ctrlr_name(99999), "not connected");

    // Players 2, 1 and -999 are used before the second pad arrives.
    input::ctrlr_which(2);
    input::ctrlr_which(1);
    input::defbtn("enter", -999, "k:return");
    const int b = attach(false);
    log = update();
    EXPECT_EQ(log, std::vector<std::string>{"  . Game controller " + std::to_string(b) +
                                            " opened and assigned to player 1."});
    // Only player 1 receives b, and players 2 and -999 still read -1.
    EXPECT_EQ(input::ctrlr_which(2), -1);
    EXPECT_EQ(input::ctrlr_which(-999), -1);

    // B is also given to player 2, so players 1 and 2 share it.
    input::ctrlr_assign(b, 2);
    const int c = attach(false);
    log = update();
    // Every player now has a controller, so c is opened without being assigned.
    EXPECT_EQ(log, std::vector<std::string>{"  . Game controller " + std::to_string(c) + " opened."});
    EXPECT_EQ(input::ctrlr_which(0), a);
    EXPECT_EQ(input::ctrlr_which(1), b);
    EXPECT_EQ(input::ctrlr_which(2), b);
    // Listed in arrival order.
    EXPECT_EQ(input::ctrlr_list(), (std::vector<int>{a, b, c}));
}

TEST_F(Controllers, StartUpOpensThePadsPresentOnce) {
    logged([] { input::shutdown_input(); });
    const int a = attach(true);
    // Flushing leaves the pad attached but removes its arrival event, so only init's scan opens
    // it.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_EQ(logged([] { input::init_input(); }),
              (std::vector<std::string>{"  . Game controller " + std::to_string(a) + " opened and assigned to player 0.",
                                        "  . Input system initialized."}));
    // A second init logs nothing and opens no pad twice.
    EXPECT_TRUE(logged([] { input::init_input(); }).empty());
    EXPECT_EQ(input::ctrlr_list(), std::vector<int>{a});
}

TEST_F(Controllers, UnpluggingWarnsEachHolderAndPluggingAgainGivesANewId) {
    const int a = attach(true);
    update();
    // A is held by both player 0 and player 3.
    input::ctrlr_assign(a, 3);
    input::defbtn("fire", 3, "c:a");
    SDL_JoystickDetachVirtual(index_of(a));
    const auto log = update();
    // Each holder is warned, player 0 then player 3, before the controller is closed.
    EXPECT_EQ(log, (std::vector<std::string>{" !! Player 0's controller was disconnected.",
                                             " !! Player 3's controller was disconnected.",
                                             "  . Game controller " + std::to_string(a) + " closed."}));
    EXPECT_EQ(input::ctrlr_which(0), -1);
    EXPECT_EQ(input::ctrlr_which(3), -1);
    EXPECT_EQ(input::ctrlr_count(), 0);
    // The named element keeps the device button of its last translation.
    EXPECT_EQ(input::__players.at(3).buttons.at("fire").inputs.at(0).id, 0x8000000);

    const int again = attach(true);
    // Plugging the pad in again gives a new instance id.
    EXPECT_NE(again, a);
    EXPECT_EQ(update(), std::vector<std::string>{"  . Game controller " + std::to_string(again) +
                                                 " opened and assigned to player 0."});

    // Shutdown closes what is open, without warnings.
    const auto down = logged([] { input::shutdown_input(); });
    EXPECT_EQ(down, (std::vector<std::string>{"  . Game controller " + std::to_string(again) + " closed.",
                                              "  . Input system shut down."}));
}

TEST_F(Controllers, NamedElementsFollowTheDeviceLayout) {
    input::defbtn("up", 0, "c:dpad:up");
    input::defbtn("left", 0, "c:lstick:left");
    input::defbtn("fire", 0, "c:b");
    const int a = attach(true);
    update();
    const auto& buttons = input::__players.at(0).buttons;
    // Dpup is mapped to h0.1, so "up" is translated into a hat input carrying SDL_HAT_UP.
    EXPECT_EQ(buttons.at("up").inputs.at(0).type, 6);
    EXPECT_EQ(buttons.at("up").inputs.at(0).id, 0x80B0000 | SDL_HAT_UP);
    EXPECT_EQ(buttons.at("left").inputs.at(0).type, 5);
    EXPECT_EQ(buttons.at("left").inputs.at(0).id, 0x9000000 | 0x100);
    // B is mapped to button 1 in the mapping, and this is the id that "fire" is translated to.
    EXPECT_EQ(buttons.at("fire").inputs.at(0).id, 0x8010001);
    // Controls lists each name, followed by its binding as written, sorted by name and joined with
    // newlines.
    EXPECT_EQ(input::controls(0), "fire>c:b\nleft>c:lstick:left\nup>c:dpad:up");

    // LEFTUP contains the up bit, so "up" is held. Button 1 is b, so "fire" is held.
    SDL_JoystickSetVirtualHat(joy(a), 0, SDL_HAT_LEFTUP);
    SDL_JoystickSetVirtualButton(joy(a), 1, 1);
    update();
    EXPECT_EQ(state("up"), "bp-");
    EXPECT_EQ(state("fire"), "bp-");
    // DOWN has no up bit, so "up" is released.
    SDL_JoystickSetVirtualHat(joy(a), 0, SDL_HAT_DOWN);
    update();
    EXPECT_EQ(state("up"), "--r");

    // Translated again (a type 6 input is asked as a button again): unchanged.
    input::ctrlr_assign(a, 0);
    EXPECT_EQ(buttons.at("up").inputs.at(0).id, 0x80B0000 | SDL_HAT_UP);
    // Not an open id: the player is left without a controller and reads no pad.
    input::ctrlr_assign(12345, 0);
    EXPECT_EQ(input::ctrlr_which(0), -1);
    update();
    // With no pad, "fire" reads as released.
    EXPECT_EQ(state("fire"), "--r");
}

TEST_F(Controllers, AxisThresholdsAndValues) {
    const int a = attach(false);
    update();
    ASSERT_EQ(input::ctrlr_which(0), a);
    // "c:0+" reads the positive side of axis 0, and "c:0-" reads the negative side.
    input::defbtn("r", 0, "c:0+");
    input::defbtn("l", 0, "c:0-");
    // A value is (raw + 0.5) * unit on the positive side, or -(raw + 0.5) * unit on the negative
    // side, capped at 1.
    const double unit = 1.1 / 32767.5;
    struct Case {
        Sint16 raw;
        bool r_held;
        double r_value;
        bool l_held;
        double l_value;
    };
    // For 16383 the value is 16383.5 * 1.1 / 32767.5 = 0.54999, which is not held. For 16384 it is
    // 0.55002, which is held. For 29789 it is 1.00003, capped to 1. Raw 0 still gives the positive
    // side 0.5 * unit.
    const Case cases[] = {
        {0, false, 0.5 * unit, false, 0.0},
        {16383, false, 16383.5 * unit, false, 0.0},
        {16384, true, 16384.5 * unit, false, 0.0},
        {29789, true, 1.0, false, 0.0},
        {32767, true, 1.0, false, 0.0},
        {-16384, false, 0.0, false, 16383.5 * unit},
        {-16385, false, 0.0, true, 16384.5 * unit},
        {-29790, false, 0.0, true, 1.0},
        {-32768, false, 0.0, true, 1.0},
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(joy(a), 0, c.raw);
        update();
        EXPECT_EQ(input::btn("r", 0), c.r_held) << c.raw;
        EXPECT_NEAR(input::btnv("r", 0), c.r_value, 1e-12) << c.raw;
        EXPECT_EQ(input::btn("l", 0), c.l_held) << c.raw;
        EXPECT_NEAR(input::btnv("l", 0), c.l_value, 1e-12) << c.raw;
    }
    // 29788 is just short of full.
    SDL_JoystickSetVirtualAxis(joy(a), 0, 29788);
    update();
    EXPECT_LT(input::btnv("r", 0), 1.0);

    // Raw hat directions and buttons on a plain joystick.
    input::defbtn("hat", 0, "c:hat:2");
    input::defbtn("b3", 0, "c:3");
    SDL_JoystickSetVirtualHat(joy(a), 0, SDL_HAT_RIGHTDOWN);
    // Raw button 3 is read directly, since this plain stick has no mapped names.
    SDL_JoystickSetVirtualButton(joy(a), 3, 1);
    update();
    EXPECT_EQ(state("hat"), "bp-");
    EXPECT_EQ(state("b3"), "bp-");
}

}  // namespace
}  // namespace bramo
