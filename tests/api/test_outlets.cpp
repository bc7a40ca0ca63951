// Outlets: placement right to left, connections, recording of every send,
// delivery order, and receivers that change connections or delete the box
// while a list is being delivered.
#include "api_fixture.h"

#include <string>
#include <vector>

namespace {

// One call of receive. The values are copied out of the atoms, so they can be checked after the
// send has returned and even after the box is gone.
struct delivery {
  std::string receiver;
  int64_t outlet;
  std::vector<double> values;
};

class Outlets : public ApiTest {
public:
  // For receivers that delete the sending box.
  void remove_box(void *box) { delete_probe(box); }

protected:
  void TearDown() override {
    // The observer's context can be a receiver on the test body's stack, which no longer exists
    // here, so the observer is removed before the base class tears down.
    ovro_set_send_observer(nullptr, nullptr);
    ApiTest::TearDown();
  }

  // A receiver that records under a name and then runs an optional action.
  struct receiver {
    Outlets *test;
    std::string name;
    // A plain function pointer, so only lambdas without captures fit; whatever else an action
    // needs reaches it through target.
    void (*action)(receiver &self, ovro_outlet *from) = nullptr;
    // What the action works on: another receiver to disconnect or a box to delete, depending on
    // the test.
    void *target = nullptr;
  };

  // Serves both as a connection's receiver and as the send observer; context must point to a
  // receiver that outlives the connection or observation.
  static void receive(void *context, ovro_outlet *from, ovro_symbol *selector, int64_t argc,
                      const ovro_atom *argv) {
    auto &r = *static_cast<receiver *>(context);
    EXPECT_EQ(selector, gensym("list"));
    // The index is read before the action runs, because the action may delete the box that owns
    // the outlet.
    delivery d{r.name, ovro_outlet_index(from), {}};
    for (int64_t i = 0; i < argc; ++i) {
      d.values.push_back(atom_getfloat(&argv[i]));
    }
    r.test->deliveries.push_back(std::move(d));
    if (r.action != nullptr) {
      r.action(r, from);
    }
  }

  static void send_values(ovro_outlet *o, const std::vector<double> &values) {
    std::vector<ovro_atom> atoms(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      atom_setfloat(&atoms[i], values[i]);
    }
    // The count is narrowed to short, so a list must not exceed 32767 values.
    outlet_list(o, gensym("list"), static_cast<short>(atoms.size()), atoms.data());
  }

  // Calls of all receivers and the observer in order of arrival, which lets the tests check order
  // across them.
  std::vector<delivery> deliveries;
};

} // namespace

TEST_F(Outlets, EachNewOutletIsPlacedLeftOfTheEarlierOnes) {
  probe *x = make_probe();
  ASSERT_EQ(ovro_outlet_count(x), 2);
  // Index 0 is the leftmost outlet, so the one made last comes first.
  EXPECT_EQ(ovro_outlet_get(x, 0), x->second_made);
  EXPECT_EQ(ovro_outlet_get(x, 1), x->first_made);
  EXPECT_EQ(ovro_outlet_index(x->second_made), 0);
  EXPECT_EQ(ovro_outlet_index(x->first_made), 1);
  EXPECT_EQ(ovro_outlet_get(x, 2), nullptr);
  EXPECT_EQ(ovro_outlet_get(x, -1), nullptr);
  EXPECT_EQ(ovro_outlet_owner(x->first_made), x);
}

TEST_F(Outlets, ConnectionsReceiveInConnectionOrderBeforeTheSendReturns) {
  probe *x = make_probe();
  ovro_outlet *o = ovro_outlet_get(x, 0);
  receiver a{this, "a"};
  receiver b{this, "b"};
  EXPECT_EQ(outlet_isconnected(o), 0);
  // b is connected before a, so a delivery order by name or by declaration would fail the checks
  // below.
  ASSERT_EQ(ovro_outlet_connect(o, receive, &b), OVRO_ERR_NONE);
  ASSERT_EQ(ovro_outlet_connect(o, receive, &a), OVRO_ERR_NONE);
  EXPECT_NE(outlet_isconnected(o), 0);
  EXPECT_EQ(outlet_isconnected(ovro_outlet_get(x, 1)), 0);

  send_values(o, {1.0, 2.0});
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[0].receiver, "b");
  EXPECT_EQ(deliveries[1].receiver, "a");
  EXPECT_EQ(deliveries[0].outlet, 0);
  EXPECT_EQ(deliveries[1].values, (std::vector<double>{1.0, 2.0}));
}

TEST_F(Outlets, ConnectingTwiceIsRefusedAndDeliversOnce) {
  probe *x = make_probe();
  ovro_outlet *o = ovro_outlet_get(x, 1);
  receiver a{this, "a"};
  EXPECT_EQ(ovro_outlet_connect(o, receive, &a), OVRO_ERR_NONE);
  // A connection is identified by function and context together. The refused repeat leaves the
  // first one in place, and a single disconnect then removes it completely.
  EXPECT_NE(ovro_outlet_connect(o, receive, &a), OVRO_ERR_NONE);
  send_values(o, {3.0});
  EXPECT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(ovro_outlet_disconnect(o, receive, &a), OVRO_ERR_NONE);
  EXPECT_EQ(outlet_isconnected(o), 0);
  EXPECT_NE(ovro_outlet_disconnect(o, receive, &a), OVRO_ERR_NONE);
  send_values(o, {4.0});
  EXPECT_EQ(deliveries.size(), 1u);
}

TEST_F(Outlets, EverySendIsRecordedAndObservedConnectedOrNot) {
  probe *x = make_probe();
  ovro_outlet *o = ovro_outlet_get(x, 0);
  receiver seen{this, "observer"};
  ovro_set_send_observer(receive, &seen);
  receiver a{this, "a"};
  // Only outlet 1 is connected, so the two sends give three deliveries: the observer for {5, 6},
  // then the observer and a for {7}.
  ovro_outlet_connect(ovro_outlet_get(x, 1), receive, &a);

  send_values(o, {5.0, 6.0});
  send_values(ovro_outlet_get(x, 1), {7.0});
  ASSERT_EQ(deliveries.size(), 3u);
  EXPECT_EQ(deliveries[0].receiver, "observer");
  EXPECT_EQ(deliveries[0].outlet, 0);
  EXPECT_EQ(deliveries[1].receiver, "observer"); // seen before the connection
  EXPECT_EQ(deliveries[2].receiver, "a");

  // The count is kept per outlet: the send through outlet 1 does not show here.
  EXPECT_EQ(ovro_outlet_send_count(o), 1);
  int64_t argc = 0;
  const ovro_atom *argv = nullptr;
  ASSERT_EQ(ovro_outlet_last_list(o, &argc, &argv), OVRO_ERR_NONE);
  ASSERT_EQ(argc, 2);
  EXPECT_EQ(atom_getfloat(&argv[1]), 6.0);
}

TEST_F(Outlets, EmptyListIsSentAndNegativeCountSendsNothing) {
  probe *x = make_probe();
  ovro_outlet *o = ovro_outlet_get(x, 0);
  receiver a{this, "a"};
  ovro_outlet_connect(o, receive, &a);
  ovro_atom *none = static_cast<ovro_atom *>(sysmem_newptr(0));
  ASSERT_NE(none, nullptr);
  // outlet_list returns null both here and for the refused count below, so only the deliveries and
  // the send count tell the two apart.
  EXPECT_EQ(outlet_list(o, gensym("list"), 0, none), nullptr);
  sysmem_freeptr(none);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_TRUE(deliveries[0].values.empty());

  ovro_atom one = float_atom(1.0);
  // The atom pointer is valid, which leaves the negative count as the only reason to send nothing.
  EXPECT_EQ(outlet_list(o, gensym("list"), -1, &one), nullptr);
  EXPECT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(ovro_outlet_send_count(o), 1);
}

TEST_F(Outlets, ReceiverThatDisconnectsALaterOneStopsItsDelivery) {
  probe *x = make_probe();
  ovro_outlet *o = ovro_outlet_get(x, 0);
  receiver b{this, "b"};
  receiver a{this, "a",
             [](receiver &self, ovro_outlet *from) {
               // b is removed while it still waits for its turn in the running send, then a
               // removes its own connection from inside its own call.
               ovro_outlet_disconnect(from, receive, self.target);
               ovro_outlet_disconnect(from, receive, &self);
             },
             &b};
  ovro_outlet_connect(o, receive, &a);
  ovro_outlet_connect(o, receive, &b);
  send_values(o, {1.0});
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].receiver, "a");
  EXPECT_EQ(outlet_isconnected(o), 0);
}

TEST_F(Outlets, ReceiverThatDeletesTheSendingBoxEndsTheDelivery) {
  probe *x = make_probe();
  ovro_outlet *o = ovro_outlet_get(x, 0);
  receiver b{this, "b"};
  receiver a{this, "a", [](receiver &self, ovro_outlet *) { self.test->remove_box(self.target); },
             x};
  ovro_outlet_connect(o, receive, &a);
  ovro_outlet_connect(o, receive, &b);
  // After this send the box is deleted, so x and o must not be used again; the checks read only
  // the fixture's own records.
  send_values(o, {1.0});
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].receiver, "a");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Outlets, BoxDeletedDuringItsOwnMessageIsFreedWhenTheMessageEnds) {
  const int64_t frees = probe_frees();
  probe *x = make_probe();
  receiver left{this, "left"};
  receiver right{this, "right",
                 [](receiver &self, ovro_outlet *) { self.test->remove_box(self.target); }, x};
  // The right outlet's receiver deletes the box while emit is still running, before the left
  // outlet has sent.
  ovro_outlet_connect(ovro_outlet_get(x, 1), receive, &right);
  ovro_outlet_connect(ovro_outlet_get(x, 0), receive, &left);

  EXPECT_EQ(send(x, "emit", {float_atom(1.0)}), OVRO_ERR_NONE);
  // The method ran to its end; the deleted box's left outlet sent nothing.
  ASSERT_EQ(probe_calls().size(), 1u);
  EXPECT_EQ(probe_calls()[0].method, "emit");
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].receiver, "right");
  // Exactly one free: the deletion inside the message and the end of the message must not both
  // release the box.
  EXPECT_EQ(probe_frees(), frees + 1);
  EXPECT_EQ(ovro_sysmem_live_blocks(), blocks_before);
}
