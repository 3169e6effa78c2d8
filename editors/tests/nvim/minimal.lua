-- The smallest Neovim configuration for the editor test: no user files, no plugins, and the
-- snippet from editors/neovim, with the tool from the build (CEXPR_TOOL).
--
-- SPDX-License-Identifier: MIT

vim.opt.runtimepath = vim.env.VIMRUNTIME
vim.opt.packpath = ''
vim.opt.swapfile = false
vim.opt.shadafile = 'NONE'
vim.g.cexpr_command = vim.env.CEXPR_TOOL
local here = debug.getinfo(1, 'S').source:sub(2):match('(.*)/')
dofile(here .. '/../../neovim/cexpr.lua')
