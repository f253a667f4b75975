#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

// SSE2 where the compiler targets it; elsewhere (ARM processors among them) the portable
// lanes below. Defining QUENDREL_FLOAT_VECTOR_SSE2 as 0 builds the portable lanes on x86 too,
// so that the tests run them.
#if !defined(QUENDREL_FLOAT_VECTOR_SSE2)
#if defined(__SSE2__) || defined(_M_X64)
#define QUENDREL_FLOAT_VECTOR_SSE2 1
#else
#define QUENDREL_FLOAT_VECTOR_SSE2 0
#endif
#endif

#if QUENDREL_FLOAT_VECTOR_SSE2
#include <emmintrin.h>
#endif

// GCC and Clang can compile single functions for AVX2, chosen at run time.
#if QUENDREL_FLOAT_VECTOR_SSE2 && (defined(__GNUC__) || defined(__clang__))
#define QUENDREL_AVX2_CHAIN 1
#include <immintrin.h>
#else
#define QUENDREL_AVX2_CHAIN 0
#endif

// A function of the per-sample chain that must be inlined: a call in the middle of the chain's
// loop makes the compiler keep its vectors in memory around it, and whether it inlines on its
// own depends on everything else in the translation unit.
#if defined(__GNUC__) || defined(__clang__)
#define QUENDREL_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define QUENDREL_ALWAYS_INLINE inline
#endif

// Specifiers of a lambda that must be inlined: GCC takes the attribute after noexcept, Clang
// before it.
#if defined(__clang__)
#define QUENDREL_INLINE_NOEXCEPT __attribute__ ((always_inline)) noexcept
#elif defined(__GNUC__)
#define QUENDREL_INLINE_NOEXCEPT noexcept __attribute__ ((always_inline))
#else
#define QUENDREL_INLINE_NOEXCEPT noexcept
#endif

// Four floats processed side by side: SSE2, the x86-64 baseline; elsewhere the same
// operations run lane by lane. Every operation is the single IEEE operation its scalar
// counterpart performs, so a lane computes exactly what a scalar loop computes.
struct Float4
{
#if QUENDREL_FLOAT_VECTOR_SSE2
    __m128 v;

    static Float4 broadcast (float x) noexcept
    {
        return { _mm_set1_ps (x) };
    }
    static Float4 lanes (float a, float b, float c, float d) noexcept
    {
        return { _mm_setr_ps (a, b, c, d) };
    }
    static Float4 load (const float* p) noexcept
    {
        return { _mm_loadu_ps (p) };
    }
    void store (float* p) const noexcept
    {
        _mm_storeu_ps (p, v);
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept
    {
        return { _mm_add_ps (a.v, b.v) };
    }
    friend Float4 operator- (Float4 a, Float4 b) noexcept
    {
        return { _mm_sub_ps (a.v, b.v) };
    }
    friend Float4 operator* (Float4 a, Float4 b) noexcept
    {
        return { _mm_mul_ps (a.v, b.v) };
    }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept
    {
        return { _mm_div_ps (a.v, b.v) };
    }

    // Masks: all bits set in the lanes where the comparison holds.
    static Float4 greaterThan (Float4 a, Float4 b) noexcept
    {
        return { _mm_cmpgt_ps (a.v, b.v) };
    }
    static Float4 lessThan (Float4 a, Float4 b) noexcept
    {
        return { _mm_cmplt_ps (a.v, b.v) };
    }
    static Float4 notEqual (Float4 a, Float4 b) noexcept
    {
        return { _mm_cmpneq_ps (a.v, b.v) };
    }
    static Float4 bitAnd (Float4 a, Float4 b) noexcept
    {
        return { _mm_and_ps (a.v, b.v) };
    }
    static Float4 bitOr (Float4 a, Float4 b) noexcept
    {
        return { _mm_or_ps (a.v, b.v) };
    }
    static Float4 select (Float4 mask, Float4 ifTrue, Float4 ifFalse) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (mask.v, ifTrue.v), _mm_andnot_ps (mask.v, ifFalse.v)) };
    }
    static Float4 abs (Float4 a) noexcept
    {
        return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) };
    }
    // max (a, b) is b when either is NaN, which keeps a NaN in b.
    static Float4 max (Float4 a, Float4 b) noexcept
    {
        return { _mm_max_ps (a.v, b.v) };
    }
    static Float4 min (Float4 a, Float4 b) noexcept
    {
        return { _mm_min_ps (a.v, b.v) };
    }

    // Rows become columns.
    static void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
    {
        _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
    }

    // {a0, a1, b0, b1}
    static Float4 lowHalves (Float4 a, Float4 b) noexcept
    {
        return { _mm_movelh_ps (a.v, b.v) };
    }
    // {a2, a3, b2, b3}
    static Float4 highHalves (Float4 a, Float4 b) noexcept
    {
        return { _mm_movehl_ps (b.v, a.v) };
    }

    // {a0, a2, b0, b2} and {a1, a3, b1, b3}
    static Float4 evenLanes (Float4 a, Float4 b) noexcept
    {
        return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)) };
    }
    static Float4 oddLanes (Float4 a, Float4 b) noexcept
    {
        return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1)) };
    }

    float lane (int i) const noexcept
    {
        alignas (16) float values[4];
        _mm_store_ps (values, v);
        return values[i];
    }
#else
    std::array<float, 4> v;

    static Float4 broadcast (float x) noexcept
    {
        return { { x, x, x, x } };
    }
    static Float4 lanes (float a, float b, float c, float d) noexcept
    {
        return { { a, b, c, d } };
    }
    static Float4 load (const float* p) noexcept
    {
        return { { p[0], p[1], p[2], p[3] } };
    }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[static_cast<size_t> (i)];
    }

    template <typename Op> static Float4 each (Float4 a, Float4 b, Op op) noexcept
    {
        Float4 r;
        for (size_t i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }
    static float fromBits (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }
    static std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }
    static float mask (bool b) noexcept
    {
        return fromBits (b ? 0xffffffffu : 0u);
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x + y; });
    }
    friend Float4 operator- (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x - y; });
    }
    friend Float4 operator* (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x * y; });
    }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x / y; });
    }

    static Float4 greaterThan (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return mask (x > y); });
    }
    static Float4 lessThan (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return mask (x < y); });
    }
    static Float4 notEqual (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return mask (x != y); });
    }
    static Float4 bitAnd (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return fromBits (bitsOf (x) & bitsOf (y)); });
    }
    static Float4 bitOr (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return fromBits (bitsOf (x) | bitsOf (y)); });
    }
    static Float4 select (Float4 m, Float4 ifTrue, Float4 ifFalse) noexcept
    {
        Float4 r;
        for (size_t i = 0; i < 4; ++i)
            r.v[i] = bitsOf (m.v[i]) != 0 ? ifTrue.v[i] : ifFalse.v[i];
        return r;
    }
    static Float4 abs (Float4 a) noexcept
    {
        return each (a, a, [] (float x, float) { return std::abs (x); });
    }
    static Float4 max (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x > y ? x : y; });
    }
    static Float4 min (Float4 a, Float4 b) noexcept
    {
        return each (a, b, [] (float x, float y) { return x < y ? x : y; });
    }

    static void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
    {
        Float4* rows[] = { &a, &b, &c, &d };
        float m[4][4];
        for (int r = 0; r < 4; ++r)
            rows[r]->store (m[r]);
        for (int r = 0; r < 4; ++r)
            *rows[r] = lanes (m[0][r], m[1][r], m[2][r], m[3][r]);
    }

    static Float4 lowHalves (Float4 a, Float4 b) noexcept
    {
        return lanes (a.v[0], a.v[1], b.v[0], b.v[1]);
    }
    static Float4 highHalves (Float4 a, Float4 b) noexcept
    {
        return lanes (a.v[2], a.v[3], b.v[2], b.v[3]);
    }

    static Float4 evenLanes (Float4 a, Float4 b) noexcept
    {
        return lanes (a.v[0], a.v[2], b.v[0], b.v[2]);
    }
    static Float4 oddLanes (Float4 a, Float4 b) noexcept
    {
        return lanes (a.v[1], a.v[3], b.v[1], b.v[3]);
    }

    float lane (int i) const noexcept
    {
        return v[static_cast<size_t> (i)];
    }
#endif
};

// expf of four lanes (exp4) and, in code compiled for AVX2, of eight (exp8). The SSE2 and AVX2
// versions evaluate the C library's own single-precision algorithm (x / ln 2 split into
// k / 32 + r, 2^(k/32) from a table, 2^r from a cubic, all in double precision and rounded once
// to float), the same operations in both, so they agree with std::exp nearly always bit for
// bit; a library built with fused multiply-adds can round a result that lies a hair from a
// rounding boundary the other way.
namespace exp4Detail
{
// 2^(i/32) as the bits of a double, less i/32 in the exponent field.
inline constexpr std::uint64_t table[32] = {
    0x3ff0000000000000ull, 0x3fefd9b0d3158574ull, 0x3fefb5586cf9890full, 0x3fef9301d0125b51ull, 0x3fef72b83c7d517bull,
    0x3fef54873168b9aaull, 0x3fef387a6e756238ull, 0x3fef1e9df51fdee1ull, 0x3fef06fe0a31b715ull, 0x3feef1a7373aa9cbull,
    0x3feedea64c123422ull, 0x3feece086061892dull, 0x3feebfdad5362a27ull, 0x3feeb42b569d4f82ull, 0x3feeab07dd485429ull,
    0x3feea47eb03a5585ull, 0x3feea09e667f3bcdull, 0x3fee9f75e8ec5f74ull, 0x3feea11473eb0187ull, 0x3feea589994cce13ull,
    0x3feeace5422aa0dbull, 0x3feeb737b0cdc5e5ull, 0x3feec49182a3f090ull, 0x3feed503b23e255dull, 0x3feee89f995ad3adull,
    0x3feeff76f2fb5e47ull, 0x3fef199bdd85529cull, 0x3fef3720dcef9069ull, 0x3fef5818dcfba487ull, 0x3fef7c97337b9b5full,
    0x3fefa4afa2a490daull, 0x3fefd0765b6e4540ull,
};
inline constexpr double invLn2Scaled = 0x1.71547652b82fep+0 * 32;
inline constexpr double shift = 0x1.8p+52;
inline constexpr double c0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32;
inline constexpr double c1 = 0x1.ebfce50fac4f3p-3 / 32 / 32;
inline constexpr double c2 = 0x1.62e42ff0c52d6p-1 / 32;
// Beyond these the result is infinity or zero (exp (-104) is below half the smallest
// subnormal), so clamping changes nothing and keeps the table arithmetic in range.
inline constexpr float lowest = -104.0f;
inline constexpr float highest = 89.0f;

#if QUENDREL_FLOAT_VECTOR_SSE2
inline __m128d expOfTwo (__m128d xd) noexcept
{
    const auto z = _mm_mul_pd (_mm_set1_pd (invLn2Scaled), xd);
    auto kd = _mm_add_pd (z, _mm_set1_pd (shift));
    const auto ki = _mm_castpd_si128 (kd);
    kd = _mm_sub_pd (kd, _mm_set1_pd (shift));
    const auto r = _mm_sub_pd (z, kd);

    const auto i0 = static_cast<std::uint32_t> (_mm_cvtsi128_si32 (ki)) % 32u;
    const auto i1 = static_cast<std::uint32_t> (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (ki, 0xee))) % 32u;
    auto t = _mm_set_epi64x (static_cast<long long> (table[i1]), static_cast<long long> (table[i0]));
    t = _mm_add_epi64 (t, _mm_slli_epi64 (ki, 52 - 5));
    const auto s = _mm_castsi128_pd (t);

    const auto p = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (c0), r), _mm_set1_pd (c1));
    const auto r2 = _mm_mul_pd (r, r);
    auto y = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (c2), r), _mm_set1_pd (1.0));
    y = _mm_add_pd (_mm_mul_pd (p, r2), y);
    return _mm_mul_pd (y, s);
}
#endif

#if QUENDREL_AVX2_CHAIN
// expOfTwo on four doubles at once, the table read with one gather.
__attribute__ ((target ("avx2"))) inline __m128 expOfFour (__m256d xd) noexcept
{
    const auto z = _mm256_mul_pd (_mm256_set1_pd (invLn2Scaled), xd);
    auto kd = _mm256_add_pd (z, _mm256_set1_pd (shift));
    const auto ki = _mm256_castpd_si256 (kd);
    kd = _mm256_sub_pd (kd, _mm256_set1_pd (shift));
    const auto r = _mm256_sub_pd (z, kd);

    const auto index = _mm256_and_si256 (ki, _mm256_set1_epi64x (31));
    auto t = _mm256_i64gather_epi64 (reinterpret_cast<const long long*> (table), index, 8);
    t = _mm256_add_epi64 (t, _mm256_slli_epi64 (ki, 52 - 5));
    const auto s = _mm256_castsi256_pd (t);

    const auto p = _mm256_add_pd (_mm256_mul_pd (_mm256_set1_pd (c0), r), _mm256_set1_pd (c1));
    const auto r2 = _mm256_mul_pd (r, r);
    auto y = _mm256_add_pd (_mm256_mul_pd (_mm256_set1_pd (c2), r), _mm256_set1_pd (1.0));
    y = _mm256_add_pd (_mm256_mul_pd (p, r2), y);
    return _mm256_cvtpd_ps (_mm256_mul_pd (y, s));
}
#endif
} // namespace exp4Detail

inline Float4 exp4 (Float4 x) noexcept
{
#if QUENDREL_FLOAT_VECTOR_SSE2
    // The operand order keeps a NaN: max and min return their second operand when one is NaN.
    auto clamped = _mm_max_ps (_mm_set1_ps (exp4Detail::lowest), x.v);
    clamped = _mm_min_ps (_mm_set1_ps (exp4Detail::highest), clamped);
    const auto low = exp4Detail::expOfTwo (_mm_cvtps_pd (clamped));
    const auto high = exp4Detail::expOfTwo (_mm_cvtps_pd (_mm_movehl_ps (clamped, clamped)));
    return { _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)) };
#else
    Float4 r;
    for (size_t i = 0; i < 4; ++i)
        r.v[i] = std::exp (x.v[i]);
    return r;
#endif
}

#if QUENDREL_AVX2_CHAIN
// Only code compiled for AVX2, which runs only where the processor has it, may call this: the
// exponential of eight lanes as two vectors of four doubles instead of four vectors of two.
__attribute__ ((target ("avx2"))) inline __m256 exp8 (__m256 x) noexcept
{
    // The same clamp as exp4, operands in the order that keeps a NaN.
    auto clamped = _mm256_max_ps (_mm256_set1_ps (exp4Detail::lowest), x);
    clamped = _mm256_min_ps (_mm256_set1_ps (exp4Detail::highest), clamped);
    return _mm256_set_m128 (exp4Detail::expOfFour (_mm256_cvtps_pd (_mm256_extractf128_ps (clamped, 1))),
                            exp4Detail::expOfFour (_mm256_cvtps_pd (_mm256_castps256_ps128 (clamped))));
}
#endif
