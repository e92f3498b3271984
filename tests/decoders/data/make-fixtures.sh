#!/bin/sh
# Remakes the foreign picture files of this folder with ImageMagick 6
# (Debian package "imagemagick"; `scripts/install-deps fixtures`), so the
# decoders are checked against files another program wrote, not only
# against our own writers. The tests compare each decoded file with the
# plain picture it was made from (.ppm / .pam), or, for lossy formats, with
# the library's own decode and with that picture within a tolerance.
#   tests/decoders/data/make-fixtures.sh [CONVERT]
# CONVERT defaults to ImageMagick's convert. Pictures are written without
# dates (-strip) so a rerun gives the same bytes.
set -eu
cd "$(dirname "$0")"
convert=${1:-${CONVERT:-convert}}
im() { "$convert" "$@"; }

# --- source pictures, byte by byte ---------------------------------------
# bytes V...: the decimal byte values as raw bytes.
bytes() { for v in "$@"; do printf "\\$(printf %03o "$v")"; done; }
ppm_head() { printf 'P6\n%s %s\n255\n' "$1" "$2"; }
pam_head() { printf 'P7\nWIDTH %s\nHEIGHT %s\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' "$1" "$2"; }

A="200 10 20"; B="30 220 40"; C="50 60 230"; D="250 240 10"
{ ppm_head 3 2; bytes 255 0 0  0 255 0  0 0 255  255 255 255  0 0 0  100 150 200; } > rgb_3x2.ppm
{ ppm_head 5 3
  for y in 0 1 2; do for x in 0 1 2 3 4; do
    case $(( (x + y) % 4 )) in 0) bytes $A ;; 1) bytes $B ;; 2) bytes $C ;; 3) bytes $D ;; esac
  done; done; } > pal_5x3.ppm
{ ppm_head 5 4
  bytes 0 0 40 37 91 53 74 182 66 111 17 79 148 108 92 185 199 105 222 34 \
        118 3 125 131 40 216 144 77 51 157 114 142 170 151 233 183 188 68 196 225 \
        159 209 6 250 222 43 85 235 80 176 248 117 11 5 154 102 18 191 193 31; } > pal_5x4.ppm
{ pam_head 4 2; bytes 255 0 0 255  0 255 0 128  0 0 255 0  10 20 30 255 \
                      40 50 60 1  70 80 90 0  255 255 255 255  1 2 3 200; } > alpha_4x2.pam
{ pam_head 4 4
  for y in 0 80 160 240; do
    for x in 0 80 160 240; do
      if { [ "$x" = 80 ] && [ "$y" = 80 ]; } || { [ "$x" = 160 ] && [ "$y" = 240 ]; }; then
        bytes 0 0 0 0
      else
        bytes "$x" "$y" 128 255
      fi
    done
  done; } > trans_4x4.pam
{ pam_head 8 10
  for y in 0 1 2 3 4 5 6 7 8 9; do
    for x in 0 1 2 3 4 5 6 7; do
      case $(( (x / 2 + y) % 4 )) in
        0) bytes $A 255 ;; 1) bytes $B 255 ;; 2) bytes $C 255 ;; 3) bytes $D 255 ;;
      esac
    done
  done; } > inter_8x10.pam
# Two colours over an odd width (1 bit a pixel, rows padded to 4 bytes).
{ ppm_head 9 3; for i in $(seq 0 26); do if [ $(( i % 3 )) = 0 ]; then bytes $A; else bytes $B; fi; done; } > pal2_9x3.ppm
# Grey levels that four bits hold exactly (multiples of 17).
{ ppm_head 4 3; for v in 0 17 34 51 68 85 102 119 136 187 238 255; do bytes "$v" "$v" "$v"; done; } > grey_4x3.ppm
{ pam_head 4 2; for p in "0 255" "60 128" "120 0" "180 255" "240 1" "30 0" "90 200" "255 255"; do
    set -- $p; bytes "$1" "$1" "$1" "$2"; done; } > grey_alpha_4x2.pam
{ ppm_head 4 4; for i in $(seq 16); do bytes $C; done; } > solid_4x4.ppm
# 16 x 16 of flat 8 x 8 blocks: JPEG keeps flat blocks nearly exact.
{ ppm_head 16 16
  for y in $(seq 0 15); do for x in $(seq 0 15); do
    case $(( (y / 8) * 2 + x / 8 )) in 0) bytes $A ;; 1) bytes $B ;; 2) bytes $C ;; 3) bytes 128 128 128 ;; esac
  done; done; } > blocks_16x16.ppm

# --- BMP --------------------------------------------------------------
im pal2_9x3.ppm -type Palette BMP3:palette1_9x3.bmp            # 1 bit, 40-byte header
im pal_5x3.ppm -type Palette -compress None BMP3:palette4_5x3.bmp  # 4 bits, odd width
im pal_5x3.ppm -type Palette -depth 8 BMP:palette4_5x3_v5.bmp  # 4 bits after a 124-byte header
im pal_5x4.ppm -type Palette -compress None BMP3:palette8_5x4.bmp
im pal_5x4.ppm -type Palette BMP3:rle8_5x4.bmp                 # run-length 8 bits (refused)
im rgb_3x2.ppm -type TrueColor BMP3:rgb24_3x2.bmp              # rows of 12 bytes
im alpha_4x2.pam -type TrueColorAlpha BMP:alpha32_4x2.bmp      # 32 bits, bit fields, 124-byte header
# Top-down rows (refused): ImageMagick writes bottom-up only, so the height
# field of its 3 x 2 file is set to -2.
cp rgb24_3x2.bmp topdown24_3x2.bmp
bytes 254 255 255 255 | dd of=topdown24_3x2.bmp bs=1 seek=22 conv=notrunc 2>/dev/null

# --- GIF --------------------------------------------------------------
im trans_4x4.pam GIF:transparent_4x4.gif
im inter_8x10.pam -interlace GIF GIF:interlaced_8x10.gif
im inter_8x10.pam -interlace none GIF:plain_8x10.gif
im -delay 10 pal_5x3.ppm -page +1+1 rgb_3x2.ppm -page +2+0 rgb_3x2.ppm -strip GIF:animated_5x3.gif
im -delay 10 -dispose None trans_4x4.pam solid_4x4.ppm -strip GIF:clear_first_4x4.gif
im -delay 10 -dispose None solid_4x4.ppm trans_4x4.pam -strip GIF:clear_last_4x4.gif

# --- PNG --------------------------------------------------------------
im alpha_4x2.pam -strip PNG32:alpha_4x2.png
im pal_5x4.ppm -strip PNG8:palette_5x4.png
im trans_4x4.pam -strip PNG8:palette_trns_4x4.png
im grey_4x3.ppm -strip -define png:color-type=0 -define png:bit-depth=4 PNG:grey4_4x3.png
im grey_alpha_4x2.pam -strip -define png:color-type=4 -define png:bit-depth=8 PNG:grey_alpha_4x2.png
im rgb_3x2.ppm -strip PNG48:rgb16_3x2.png
im alpha_4x2.pam -strip PNG64:rgba16_4x2.png
im inter_8x10.pam -strip -interlace PNG PNG24:adam7_8x10.png

# --- JPEG -------------------------------------------------------------
im blocks_16x16.ppm -strip -quality 95 JPEG:rgb_16x16.jpg
im blocks_16x16.ppm -strip -quality 95 -interlace JPEG JPEG:progressive_16x16.jpg
im blocks_16x16.ppm -strip -quality 95 -colorspace Gray JPEG:grey_16x16.jpg
im blocks_16x16.ppm -strip -quality 95 -colorspace CMYK JPEG:cmyk_16x16.jpg

# --- WebP -------------------------------------------------------------
im alpha_4x2.pam -strip -define webp:lossless=true WEBP:lossless_4x2.webp
im blocks_16x16.ppm -strip -quality 90 WEBP:lossy_16x16.webp
