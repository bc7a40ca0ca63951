// What a draskel box refuses, and its names: every bad request is one console
// error naming the problem and the accepted form, and leaves the registered
// dictionary and the outlets as they were; default names are unique, and a
// box takes its dictionary with it when it goes.
#include "draskel_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// One row of the refusal table. name becomes the suffix of the test's name, so it must be unique
// in the suite and hold only characters GoogleTest accepts there. atoms is a function, not a list,
// so a row's symbols are made when its test runs and not while the suite is set up.
struct BadCase {
  const char *name;
  const char *selector;
  std::vector<ovro_atom> (*atoms)();
  const char *problem; // part of the error
};

// Adds the parameter to the fixture by a second base, so the TEST_F tests below can go on using
// DraskelBox without one.
class DraskelRefusal : public DraskelBox, public ::testing::WithParamInterface<BadCase> {};

TEST_P(DraskelRefusal, ReportsAndKeepsThePreviousDesign) {
  const BadCase &c = GetParam();
  void *box = make_box("kept");
  // A good design comes first, so that the bad request has a registered dictionary and a count of
  // sends it could disturb.
  ASSERT_EQ(send(box, "butterworth", {sym("lowpass"), whole(2), num(0.25)}), OVRO_ERR_NONE);
  // This reference is held until after the comparison below. The old dictionary therefore stays
  // alive, and a new one cannot turn up at the same address and pass for it.
  ovro_dictionary *before = dictobj_findregistered_retain(gensym("kept"));
  ASSERT_NE(before, nullptr);
  const size_t sends_before = sent.size();

  // A refusal is not a failed send: the message still returns OVRO_ERR_NONE, and only the console
  // tells that the request was turned down.
  ASSERT_EQ(send(box, c.selector, c.atoms()), OVRO_ERR_NONE);
  // ASSERT and not EXPECT, because the next lines read console[0].
  ASSERT_EQ(console.size(), 1u);
  EXPECT_NE(console[0].find(c.problem), std::string::npos) << console[0];
  // The space after the selector makes it match as a whole word: a bad fir request must show ";
  // the form is: fir " and not the form of another message.
  EXPECT_NE(console[0].find(std::string("; the form is: ") + c.selector + " "), std::string::npos)
      << console[0];
  EXPECT_EQ(sent.size(), sends_before);
  ovro_dictionary *after = dictobj_findregistered_retain(gensym("kept"));
  EXPECT_EQ(after, before);
  dictobj_release(after);
  dictobj_release(before);
}

// The rows follow the argument order of the messages: RESPONSE ORDER EDGE for butterworth, with a
// ripple or attenuation before the edge for chebyshev1 and chebyshev2, and TAPS WINDOW before the
// edge for fir, where kaiser puts its beta in between. Band responses take two edges. A row should
// break one rule only, or the error found may belong to another.
INSTANTIATE_TEST_SUITE_P(
    Requests, DraskelRefusal,
    ::testing::Values(
        BadCase{"NoWords", "butterworth", [] { return std::vector<ovro_atom>{}; },
                "missing RESPONSE"},
        BadCase{"UnknownResponse", "butterworth",
                [] {
                  return std::vector{sym("allpass"), whole(2), num(0.2)};
                },
                "unknown response \"allpass\""},
        BadCase{"ResponseNotAWord", "chebyshev1",
                [] {
                  return std::vector{whole(2), num(1), num(0.2)};
                },
                "RESPONSE must be a word"},
        BadCase{"OrderZero", "butterworth",
                [] {
                  return std::vector{sym("lowpass"), whole(0), num(0.2)};
                },
                "ORDER must be from 1 to 64"},
        BadCase{"OrderAboveLimit", "chebyshev2",
                [] {
                  // 65 is the first order above the limit; the attenuation of 40 and the edge of
                  // 0.2 are there so that nothing else is wrong.
                  return std::vector{sym("lowpass"), whole(65), num(40), num(0.2)};
                },
                "ORDER must be from 1 to 64"},
        BadCase{"OrderNotWhole", "butterworth",
                [] {
                  // A number with a fraction and a word in the same place get different errors, so
                  // this row and the next are not interchangeable.
                  return std::vector{sym("lowpass"), num(2.5), num(0.2)};
                },
                "ORDER must be a whole number"},
        BadCase{"OrderAWord", "butterworth",
                [] {
                  return std::vector{sym("lowpass"), sym("four"), num(0.2)};
                },
                "ORDER must be a number"},
        BadCase{"EdgeAtOne", "butterworth",
                [] {
                  // The range of an edge is open at both ends: 1 is refused here and 0 in the next
                  // row. The search is case-sensitive, so "edge" does not match an error that only
                  // says EDGE.
                  return std::vector{sym("lowpass"), whole(2), num(1)};
                },
                "edge"},
        BadCase{"EdgeAtZero", "fir",
                [] {
                  return std::vector{sym("lowpass"), whole(11), sym("hamming"), num(0)};
                },
                "edge"},
        BadCase{"EdgeNotFinite", "butterworth",
                [] {
                  return std::vector{sym("lowpass"), whole(2), num(INFINITY)};
                },
                "EDGE must be finite"},
        BadCase{"BandEdgesFalling", "butterworth",
                [] {
                  return std::vector{sym("bandpass"), whole(2), num(0.4), num(0.2)};
                },
                "the lower band edge must be below the upper one"},
        BadCase{"BandWithOneEdge", "butterworth",
                [] {
                  return std::vector{sym("bandstop"), whole(2), num(0.4)};
                },
                "missing EDGE2"},
        BadCase{"LowpassWithTwoEdges", "butterworth",
                [] {
                  return std::vector{sym("lowpass"), whole(2), num(0.2), num(0.4)};
                },
                "too many numbers"},
        BadCase{"RippleZero", "chebyshev1",
                [] {
                  return std::vector{sym("lowpass"), whole(2), num(0), num(0.2)};
                },
                "passband ripple must be above 0 dB"},
        BadCase{"AttenuationNegative", "chebyshev2",
                [] {
                  return std::vector{sym("highpass"), whole(2), num(-20), num(0.2)};
                },
                "stopband attenuation must be above 0 dB"},
        BadCase{"RippleMissing", "chebyshev1",
                [] {
                  // With the ripple left out, 0.2 is taken as the ripple and nothing remains for
                  // the edge, which is why the error names EDGE and not the ripple.
                  return std::vector{sym("lowpass"), whole(2), num(0.2)};
                },
                "missing EDGE"},
        BadCase{"KaiserWithoutBeta", "fir",
                [] {
                  return std::vector{sym("lowpass"), whole(11), sym("kaiser"), num(0.25)};
                },
                "kaiser needs its beta"},
        BadCase{"KaiserBandWithoutBeta", "fir",
                [] {
                  // Read from the left, 0.2 could be the beta and 0.4 the first edge, which would
                  // make EDGE2 the missing one. The error must name the beta all the same.
                  return std::vector{sym("bandpass"), whole(11), sym("kaiser"), num(0.2), num(0.4)};
                },
                "kaiser needs its beta"},
        BadCase{"KaiserNegativeBeta", "fir",
                [] {
                  return std::vector{sym("lowpass"), whole(11), sym("kaiser"), num(-1), num(0.25)};
                },
                "Kaiser"},
        BadCase{"UnknownWindow", "fir",
                [] {
                  return std::vector{sym("lowpass"), whole(11), sym("gauss"), num(0.25)};
                },
                "unknown window \"gauss\""},
        BadCase{"TapsZero", "fir",
                [] {
                  return std::vector{sym("lowpass"), whole(0), sym("hann"), num(0.25)};
                },
                "TAPS must be from 1 to 513"},
        BadCase{"TapsAboveLimit", "fir",
                [] {
                  return std::vector{sym("lowpass"), whole(514), sym("hann"), num(0.25)};
                },
                "TAPS must be from 1 to 513"},
        BadCase{"HighpassEvenTaps", "fir",
                [] {
                  // Symmetric taps of an even count force zero gain at the Nyquist frequency,
                  // which a highpass has to let through. 10 lies within 1 to 513, so the error
                  // must come from the response and not from the range.
                  return std::vector{sym("highpass"), whole(10), sym("hamming"), num(0.25)};
                },
                "highpass"},
        BadCase{"SectionsNone", "sections", [] { return std::vector<ovro_atom>{}; }, "no sections"},
        BadCase{"SectionsNotWhole", "sections",
                [] { return std::vector{num(1), num(0), num(0), num(0), num(0), num(1)}; },
                "6 numbers are not a whole count of 5-number sections"},
        BadCase{"SectionsWithAWord", "sections",
                [] {
                  // Five atoms make one full section, so the count is right and the word in third
                  // place is what gets refused.
                  return std::vector{num(1), num(0), sym("x"), num(0), num(0)};
                },
                "a coefficient must be a number"},
        BadCase{"SectionsNaN", "sections",
                [] {
                  return std::vector{num(1), num(0), num(NAN), num(0), num(0)};
                },
                "a coefficient must be finite"},
        BadCase{"SosNotWhole", "sos",
                [] {
                  // Five numbers are a whole section for the sections message but not for sos,
                  // whose sections also carry a0 as their fourth number.
                  return std::vector{num(1), num(0), num(0), num(1), num(0)};
                },
                "5 numbers are not a whole count of 6-number sections"},
        BadCase{"SosZeroA0", "sos",
                [] { return std::vector{num(1), num(0), num(0), num(0), num(0.5), num(0)}; },
                "a section's a0 is 0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DraskelBox, DefaultNamesAreUniqueAndSkipTakenOnes) {
  void *first = make_box();
  ASSERT_EQ(send(first, "butterworth", {sym("lowpass"), whole(1), num(0.5)}), OVRO_ERR_NONE);
  // The dictionary message must be the last one a design sends; its first atom is the only place
  // this test can learn the name the box chose.
  ASSERT_EQ(sent.back().selector, "dictionary");
  const std::string first_name = sent.back().atoms[0].value.s->name;
  // rfind with position 0 can only match at the start, so this tests for a prefix. The prefix is 8
  // characters long, hence substr(8) below: "draskel-3" gives 3, and the name to occupy is
  // "draskel-4".
  EXPECT_EQ(first_name.rfind("draskel-", 0), 0u);
  // The next number's name is registered already: the next box skips it.
  const int next = std::stoi(first_name.substr(8)) + 1;
  const std::string taken = "draskel-" + std::to_string(next);
  ovro_dictionary *other = ovro_dictionary_new();
  ASSERT_EQ(ovro_dictionary_register(other, gensym(taken.c_str())), OVRO_ERR_NONE);
  // The registration keeps the dictionary alive after this release; the size check further down
  // still reads it.
  dictobj_release(other);

  void *second = make_box();
  ASSERT_EQ(send(second, "butterworth", {sym("lowpass"), whole(1), num(0.5)}), OVRO_ERR_NONE);
  const std::string second_name = sent.back().atoms[0].value.s->name;
  EXPECT_NE(second_name, first_name);
  EXPECT_NE(second_name, taken);
  // The dictionary was registered empty, so an entry in it would mean that the second box had
  // written its design there.
  EXPECT_EQ(registered(taken.c_str())->size(), 0u) << "the dictionary under the taken name changed";
  // No box owns this name, so none would remove it, and it would stay registered for later tests
  // in the same process.
  ovro_dictionary_unregister(gensym(taken.c_str()));
}

TEST_F(DraskelBox, ANewDesignReplacesTheOneBefore) {
  void *box = make_box("replaced");
  ASSERT_EQ(send(box, "butterworth", {sym("lowpass"), whole(1), num(0.5)}), OVRO_ERR_NONE);
  // The second design comes from another message, so topology and gain both show whether anything
  // of the butterworth design was left behind.
  ASSERT_EQ(send(box, "sections", {num(2), num(0), num(0), num(0), num(0)}), OVRO_ERR_NONE);
  const auto entries = registered("replaced");
  ASSERT_TRUE(entries);
  EXPECT_EQ(symbol(*entries, "topology"), "sections");
  EXPECT_EQ(numbers(*entries, "gain"), std::vector<double>{2});
}

TEST_F(DraskelBox, AFreedBoxTakesOnlyItsOwnDictionaryWithIt) {
  void *owner = make_box("gone");
  ASSERT_EQ(send(owner, "butterworth", {sym("lowpass"), whole(1), num(0.5)}), OVRO_ERR_NONE);
  // Freed within the test, since the name has to be looked up after the box is gone.
  delete_box(owner);
  EXPECT_FALSE(registered("gone"));

  // Another box registered over the name since: its design stays.
  void *first = make_box("shared");
  void *second = make_box("shared");
  ASSERT_EQ(send(first, "butterworth", {sym("lowpass"), whole(1), num(0.5)}), OVRO_ERR_NONE);
  ASSERT_EQ(send(second, "sections", {num(2), num(0), num(0), num(0), num(0)}), OVRO_ERR_NONE);
  // The name now leads to the second box's dictionary. The first box may only remove a
  // registration that is still its own, so going by name alone would take away the other design.
  delete_box(first);
  const auto entries = registered("shared");
  ASSERT_TRUE(entries);
  EXPECT_EQ(symbol(*entries, "topology"), "sections");
}

TEST_F(DraskelBox, ARenamedBoxMovesItsDesignToTheNewName) {
  void *box = make_box("before");
  ASSERT_EQ(send(box, "butterworth", {sym("lowpass"), whole(1), num(0.5)}), OVRO_ERR_NONE);
  const ovro_atom renamed = sym("after");
  ASSERT_EQ(send(box, "name", {renamed}), OVRO_ERR_NONE);
  // Readable under the old name until the box makes its next design.
  EXPECT_TRUE(registered("before"));
  // highpass instead of lowpass, so that the response read under the new name proves it is this
  // design and not the old one carried over.
  ASSERT_EQ(send(box, "butterworth", {sym("highpass"), whole(1), num(0.5)}), OVRO_ERR_NONE);
  EXPECT_FALSE(registered("before"));
  ASSERT_TRUE(registered("after"));
  EXPECT_EQ(symbol(*registered("after"), "response"), "highpass");
}

TEST_F(DraskelBox, WithoutMemoryADesignChangesNothing) {
  void *box = make_box("memory");
  ASSERT_EQ(send(box, "butterworth", {sym("lowpass"), whole(1), num(0.5)}), OVRO_ERR_NONE);
  // Differs from the registered lowpass in its response, which tells below whether the old or the
  // new design is in place.
  const std::vector<ovro_atom> message{sym("bandpass"), whole(3), num(0.2), num(0.3)};
  // Fail each host allocation of the message in turn until one runs through.
  for (int64_t k = 1;; ++k) {
    // Both records start empty in each round, since the checks below count what this one message
    // caused.
    console.clear();
    sent.clear();
    ovro_sysmem_fail_request(k);
    const int64_t requests = ovro_sysmem_request_count();
    ASSERT_EQ(send(box, "butterworth", message), OVRO_ERR_NONE);
    // The k-th request failed only if the message got as far as making it. If a full run makes 5
    // requests, rounds 1 to 5 fail and round 6 counts 5, which is below 6, so the message ran
    // through and the loop ends.
    const bool failed = ovro_sysmem_request_count() - requests >= k;
    // Disarmed before the checks, so that a request they make cannot be the one that fails.
    ovro_sysmem_fail_request(0);
    if (!failed) {
      EXPECT_TRUE(console.empty());
      break;
    }
    ASSERT_EQ(console.size(), 1u) << "request " << k;
    EXPECT_EQ(console[0], "out of memory for the design's dictionary; the previous one stays");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(symbol(*registered("memory"), "response"), "lowpass") << "request " << k;
    // Ends the test if the message never runs through, where the loop would otherwise go on for
    // ever.
    ASSERT_LT(k, 100);
  }
  EXPECT_EQ(symbol(*registered("memory"), "response"), "bandpass");
}

TEST_F(DraskelBox, AssistTextsNameTheInletAndBothOutlets) {
  void *box = make_box();
  char text[OVRO_ASSIST_BUFFER_SIZE] = {0};
  // The second argument picks the side, 1 for inlets and 2 for outlets, and the third is the index
  // on that side. The dictionary leaves by outlet 0 and the sections by outlet 1.
  ASSERT_EQ(ovro_assist(box, 1, 0, text), OVRO_ERR_NONE);
  EXPECT_NE(std::string(text).find("butterworth"), std::string::npos);
  ASSERT_EQ(ovro_assist(box, 2, 0, text), OVRO_ERR_NONE);
  EXPECT_NE(std::string(text).find("dictionary"), std::string::npos);
  ASSERT_EQ(ovro_assist(box, 2, 1, text), OVRO_ERR_NONE);
  EXPECT_NE(std::string(text).find("sections"), std::string::npos);
}

} // namespace
