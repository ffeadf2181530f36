// POSIX helpers shared by both POSIX hosts: the mode that a file made by an open gets, under the
// process's mask of file modes.
#pragma once

// True when a file that an open makes with its owner's read and write bits gets both: the mask
// takes neither. The mask is read once; the programs never set it.
bool CreatedKeepsOwnersBits();
