// The AGG members of the window context; included only by its own .cpp files.
#pragma once

#include "graphics/AM_AGG_Context.h"

#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_primitives.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

struct AM_AGG_Context::Agg {
    // Straight colours blended onto premultiplied pixels: d = d (1 - a) + c a, alpha a + d (1 - a).
    using PixelFormat = agg::pixfmt_bgra32;
    using BaseRenderer = agg::renderer_base<PixelFormat>;
    using SolidRenderer = agg::renderer_scanline_aa_solid<BaseRenderer>;
    using MonoRenderer = agg::renderer_scanline_bin_solid<BaseRenderer>;
    using Primitives = agg::renderer_primitives<BaseRenderer>;
    using FontEngine = agg::font_engine_freetype_int32;
    using FontCache = agg::font_cache_manager<FontEngine>;
    using GlyphCurves = agg::conv_curve<FontCache::path_adaptor_type>;
    using GlyphContour = agg::conv_contour<GlyphCurves>;

    agg::rendering_buffer buffer;
    PixelFormat pixelFormat{buffer};
    BaseRenderer base{pixelFormat};
    SolidRenderer solid{base};
    MonoRenderer mono{base};
    Primitives primitives{base};
    agg::path_storage path;
    agg::conv_stroke<agg::path_storage> stroke{path};
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_p8 solidScanline;
    agg::scanline_u8 spanScanline;
    FontEngine engine{32};
    // Room for every face and size a page draws: when full, AGG's pool drops its oldest entry with an
    // overlapping memcpy.
    FontCache cache{engine, 128};
    GlyphCurves curves{cache.path_adaptor()};
    GlyphContour contour{curves};

    agg::rgba8 colour(const double (&c)[4]) const {
        auto byte = [](double v) {
            const double clamped = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
            return static_cast<agg::int8u>(static_cast<int>(clamped * 255.0 + 0.5));
        };
        return agg::rgba8(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
    }
    void linearGamma() { rasterizer.gamma(agg::gamma_none()); }
};
