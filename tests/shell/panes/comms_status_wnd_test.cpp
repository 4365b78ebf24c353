/*
 * Drives the comms status window through SetState and checks what a caller can observe: the stored
 * state, the lights that are lit, and whether the busy animation runs, moves and sits in the right
 * place. LitStates turns the lights into a list, so a comparison fails for an extra light as well
 * as for a missing one. The frame and placement tests show the window first; the state tests work
 * on a window that is never shown.
 */
#include <QTest>

#include "common/string_table.h"
#include "engine/engine_status.h"
#include "shell/panes/busy_animation.h"
#include "shell/panes/comms_status_wnd.h"
#include "shell/panes/status_light.h"

namespace {

QList<int> LitStates(const CCommsStatusWnd& window) {
    QList<int> lit;
    for (int status = COMMS_OFFLINE; status <= COMMS_IDLE; ++status) {
        if (window.IsLit(status))
            lit.append(status);
    }
    return lit;
}

} // namespace

class TestCommsStatusWnd : public QObject {
    Q_OBJECT
private slots:
    void startsOffline() {
        CCommsStatusWnd window;
        QCOMPARE(window.State(), int(COMMS_OFFLINE));
        QCOMPARE(LitStates(window), QList<int>{COMMS_OFFLINE});
        QVERIFY(!window.Animation()->IsRunning());
        for (int status = COMMS_OFFLINE; status <= COMMS_IDLE; ++status)
            QCOMPARE(window.Light(status)->Text(), QString::fromUtf8(LoadString(unsigned(status))));
    }

    // One walk through the states: the new one alone is lit, and the animation runs exactly
    // while the state is busy.
    void lightsTheStateAndAnimatesWhileBusy() {
        struct Step {
            int status;
            int expectedState;
            bool animating;
        };
        // COMMS_CONNECTING twice in a row checks that setting the current state again leaves the
        // animation running, and refreshing to transferring that it carries on between two busy
        // states.
        const Step steps[] = {
            {COMMS_IDLE, COMMS_IDLE, false},
            {COMMS_REFRESHING, COMMS_REFRESHING, true},
            {COMMS_TRANSFERRING, COMMS_TRANSFERRING, true},
            {COMMS_IDLE, COMMS_IDLE, false},
            {COMMS_OFFLINE, COMMS_OFFLINE, false},
            {COMMS_CONNECTING, COMMS_CONNECTING, true},
            {COMMS_CONNECTING, COMMS_CONNECTING, true},
            {COMMS_ENDED, COMMS_CONNECTING, true}, // not a light: nothing changes
            {COMMS_WAITING_ACK, COMMS_WAITING_ACK, true},
            {COMMS_OFFLINE, COMMS_OFFLINE, false},
        };
        CCommsStatusWnd window;
        for (const Step& step : steps) {
            window.SetState(step.status);
            // Used as the failure message, so a failed check inside the loop tells which status
            // was being set.
            const QByteArray where = QByteArray::number(step.status);
            QVERIFY2(window.State() == step.expectedState, where);
            QVERIFY2(LitStates(window) == QList<int>{step.expectedState}, where);
            QVERIFY2(window.Animation()->IsRunning() == step.animating, where);
        }
    }

    void animationAdvances() {
        CCommsStatusWnd window;
        window.show();
        window.SetState(COMMS_REFRESHING);
        const int first = window.Animation()->Frame();
        // Handles events while it polls, which gives the animation time to step.
        QTRY_VERIFY(window.Animation()->Frame() != first);
    }

    // Right of the lights, or at the right edge when there is room to spare.
    void animationPlacement() {
        CCommsStatusWnd window;
        window.resize(300, 90);
        window.show();
        QCOMPARE(window.Animation()->x(), 268);
        QCOMPARE(window.Animation()->y(), 25);
        window.resize(100, 90);
        // QRect::right() is the last column inside the rectangle: with 153, column 154 stays empty
        // and the animation starts at 155. The 32 pixels kept from the right edge above (300 -
        // 268) would give 68 here, on top of the lights.
        const int lightsRight = window.Light(COMMS_WAITING_ACK)->geometry().right();
        QVERIFY(lightsRight >= 153);
        QCOMPARE(window.Animation()->x(), lightsRight + 2); // one pixel right of the lights
    }
};

int RunCommsStatusWndTests(int argc, char** argv) {
    TestCommsStatusWnd tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "comms_status_wnd_test.moc"
