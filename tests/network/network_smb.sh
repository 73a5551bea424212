# The class of tests/network/network_nfs.sh on an SMB share: Samba's server in
# the test machine, each computer with its own CIFS mount over SMB 3.1.1, with
# the client's default cache and without (tests/network/smb_room.sh). Five
# learners finishing at once must keep their five rows, five teachers adding a
# term at once their five terms and recordings. Skips (77) where the machine,
# Samba or the CIFS client cannot run; like the NFS class, it runs only when
# ORFELIK_NETWORK_VM=1.
#
# bash network_smb.sh PROGRAM
export CLASS_SERVER=smb_room.sh CLASS_KIND=SMB
exec bash "$(dirname "$0")/network_nfs.sh" "$@"
