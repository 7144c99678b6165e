# The one layer table of the build. Every library of ours, and every shared test-support
# library, has its place here, from the bottom up: a library links only libraries listed above it
# (rhv_library refuses anything else), so a dependency can never point up or go round in a circle.
# The order is by library, not by top folder: a folder's libraries may sit on different layers.
# A new library takes its place here before its CMakeLists.txt can name it.

rhv_layer(platform
  # The foundation both programs stand on; depends on nothing of ours.
  crl_platform_testing
  crl_platform_text
  crl_platform_encoding
  crl_platform_hashing
  crl_platform_curves
  crl_platform_threads
  crl_platform_time
  crl_platform_runtime
  crl_platform_identity
  crl_platform_language
  crl_platform_colors
  crl_platform_input
  crl_platform_search
  crl_platform_files
  crl_platform_json
  crl_platform_system
  crl_platform_system_testing
  crl_platform_access
  crl_platform_dialogs
  crl_platform_notifications
  crl_platform_archive
  crl_platform_storage
  crl_platform_crash
  crl_platform_crash_testing
  crl_platform_writers
  crl_platform_watch
  crl_platform_clipboard
  crl_platform_crash_files
  crl_platform_crash_dialog
  crl_platform_crash_handlers
  crl_platform_secrets
)

rhv_layer(link
  # What the editor and rhv-cli share without the interface: the local link between the two
  # programs, the automation session file, tool schemas and argument checks, tool results, and
  # the automation host that answers tool calls.
  crl_automation_link
  crl_automation_session
  crl_automation_schema
  crl_automation_results
  crl_automation_host
)

rhv_layer(services
  # Project services that hold no document value: the undo history, watch folders, media volume
  # reachability, caption sidecar files, the export format table.
  rhv_project_undo
  rhv_project_watch
  rhv_project_volumes
  rhv_export_captions
  rhv_export_bit_rate
  rhv_export_formats
)

rhv_layer(document
  # The project document as copy-on-write values, their operations and checks.
  rhv_project_threads_testing
  rhv_project_animation
  rhv_project_titles
  rhv_project_records
  rhv_project_clips
  rhv_project_clips_testing
  rhv_project_capture
  rhv_project_tracks
  rhv_project_sequences
  rhv_project_transcripts
  rhv_project_bins
  rhv_project_model
  rhv_project_testing
  # The project file's curve and colour forms sit here, below the catalogues that read them too.
  rhv_project_file_values
  rhv_project_file_testing
)

rhv_layer(catalog
  # The built-in tables that make effects, transitions, looks and presets from document records.
  rhv_catalog_gradients
  rhv_catalog_effects
  rhv_catalog_effect_families
  rhv_catalog_backdrops
  rhv_catalog_transitions
  rhv_catalog_looks
  rhv_catalog_kinetic_moves
  rhv_catalog_aperture_moves
  rhv_catalog_music_visualization
  rhv_catalog_caption_styles
  rhv_catalog_clip_params
  rhv_catalog_color_tags
  rhv_catalog_testing
)

rhv_layer(file
  # The project file format: reading and writing every record of the document.
  rhv_project_file
  rhv_project_file_titles
  rhv_project_file_graphics
  rhv_project_file_effects
  rhv_project_file_clips
  rhv_project_file_media
  rhv_project_file_records
  rhv_project_file_sequences
  rhv_project_file_document
  rhv_project_file_storage
  rhv_project_file_worker
)

rhv_layer(commands
  # What changes the document and needs the catalogues to do so: the captions effect state, the
  # generic edits with the project's undo stack, and the edit command families.
  rhv_project_captions
  # Particle layers: their settings, simulation and presets, which clip edits place and the GPU
  # runtime draws; here, above the captions effect's parameter equality that preset matching uses.
  rhv_graphics_particles
  rhv_project_commands
  rhv_project_commands_testing
  rhv_project_commands_common
  rhv_project_commands_sounds
  rhv_project_commands_transitions
  rhv_project_commands_clips
  rhv_project_commands_clipboard
  rhv_project_commands_timeline
  rhv_project_commands_trim
  rhv_project_commands_speed
  rhv_project_commands_attributes
  rhv_project_commands_tracks
  rhv_project_commands_volume
  rhv_project_commands_parameters
  rhv_project_commands_effects
  rhv_project_commands_track_edits
  rhv_project_commands_markers
  rhv_project_commands_media_items
  rhv_project_commands_media_state
  rhv_project_commands_folders
  rhv_project_commands_marks
  rhv_project_commands_conform
  rhv_project_commands_sequence_edits
  rhv_project_commands_caption_styles
  rhv_project_commands_transcript_documents
  rhv_project_commands_transcript_lines
  rhv_project_commands_transcript_outputs
  rhv_project_commands_titles
  rhv_project_commands_gradients
  rhv_project_commands_graphic_sounds
  rhv_project_commands_graphics
  rhv_project_commands_multi_clip
  rhv_project_commands_keyframes
  rhv_project_commands_layouts
  rhv_project_commands_masks
  rhv_project_commands_caption_clips
  rhv_project_commands_caption_conversions
  rhv_project_commands_transcription
  rhv_project_commands_audio_edits
  rhv_project_commands_caption_clips_testing
)

rhv_layer(vector
  # What the editor draws from shapes and generators and the vector media readers below the media
  # layer that calls them: the carried fonts' catalogue (which Lottie text is matched against),
  # clip masks rasterised on the shared pool, SVG text parsed into pictures and rasterised, SVG
  # files checked, normalised, animated by SMIL and drawn into frames, dotLottie archives read.
  rhv_graphics_catalogs
  rhv_graphics_masks
  rhv_graphics_svg
  rhv_graphics_svg_media
  rhv_graphics_lottie
)

rhv_layer(media
  # Probing and decoding media through FFmpeg, and the caches built from it.
  rhv_media_testing
  rhv_media_ffmpeg
  rhv_media_bytes
  rhv_media_cutout
  rhv_media_hardware
  rhv_media_hardware_testing
  rhv_media_import
  rhv_media_probe
  rhv_media_video
  rhv_media_audio
  rhv_media_probe_store
  rhv_media_filmstrips
  rhv_media_residency
  rhv_media_scene_colors
  rhv_media_frame_store
  rhv_media_frame_timing
  rhv_media_previews
  rhv_media_vector
  rhv_media_capture_frames
  rhv_media_capture_testing
  rhv_media_capture_writer
  rhv_media_capture_x11
  rhv_media_capture_camera
  rhv_media_capture_sessions
  rhv_media_capture_streams
  # The export's encoder choices and what this FFmpeg build can write, below the media analyses'
  # encoder probe that fills them in.
  rhv_export_encoders
  # Media analyses and caches that need only the media below them.
  rhv_media_analyses_identity
  rhv_media_analyses_cutout
  rhv_media_analyses_optimized
  rhv_media_analyses_scenes
  rhv_media_analyses_stabilization
  rhv_media_analyses_queues
  rhv_media_analyses_masks
)

rhv_layer(audio
  # The sound side: sample rings, devices over PulseAudio, the mix, DSP and the analyses.
  crl_audio_ring
  crl_audio_dsp
  crl_audio_peaks
  crl_audio_analysis
  crl_audio_features
  crl_audio_devices
  crl_audio_testing
  rhv_audio_clip_audio
  rhv_audio_clip_audio_testing
  rhv_audio_stretch
  rhv_audio_mixing
  rhv_audio_effects
  rhv_audio_mix
  rhv_audio_engine
  rhv_audio_loudness
  rhv_audio_beats
  rhv_audio_capture_wave
  rhv_audio_capture_recorders
  rhv_audio_capture_recorders_testing
  rhv_audio_capture_applications
  # Media analyses and caches built on the sound side: waveform peaks, audio features and speech
  # activity, the store of audio analyses, de-noise profiles.
  rhv_media_analyses_peaks
  rhv_media_analyses_features
  rhv_media_analyses_store
  rhv_media_analyses_denoise
)

rhv_layer(gpu
  # The graphics device, the GPU runtime and the compositor, on a software device.
  crl_gpu_software
  crl_gpu_device
  rhv_gpu_governor
  crl_gpu_vocabulary
  crl_gpu_adapters
  rhv_gpu_particles
  rhv_gpu_compositor
  rhv_gpu_transitions
  rhv_gpu_plates
  crl_gpu_runtime
  rhv_gpu_graphic_support
  rhv_gpu_generated_clips
  # Media analyses and caches above the GPU runtime: optimized media, which waits its turn at the
  # media work governor, and the display cache, which keeps generated-clip thumbnails.
  rhv_media_analyses_transcode
  rhv_media_analyses_display
  # The video converter that turns decoded frames into presentation surfaces on the shared device.
  rhv_media_analyses_converter
  # The encoder probe and its start-up warm-up, which reads the shared device's adapter.
  rhv_media_analyses_encoders
  # The Look's colour grade evaluated on the CPU for analyses that try grades on a frame; its
  # tests hold it against the compositor's Look kernel.
  rhv_media_analyses_grade
  # Auto Balance, which solves grade values on that evaluator, and its batch queue.
  rhv_media_analyses_balance
)

rhv_layer(speech
  # Speech and transcript operations that stand on the media and the sound: the planners of the
  # audio-driven edits, speech recognition by the offline whisper program, the transcription queue, text to speech.
  rhv_speech_planners
  rhv_speech_recognition
  rhv_speech_recognition_testing
  rhv_speech_transcription
  rhv_speech_synthesis
)

rhv_layer(ui
  # The interface toolkit: elements, windows, input, the message pump, docking, rendering.
  crl_ui_geometry
  crl_ui_splash
  crl_ui_theme
  crl_ui_render
  crl_ui_raster
  crl_ui_decorations
  crl_ui_text
)

rhv_layer(graphics
  # What the editor draws itself: graphic packages resolved at a tick, shapes and titles
  # rasterised, the carried fonts and sounds. Above the interface's text engine and font
  # registry, which it uses; the rest of the interface toolkit sits above it. The catalogues and
  # the vector media code the media layer calls stand lower, on the vector layer.
  rhv_graphics_shipped
  rhv_graphics_fonts
  rhv_graphics_testing
  rhv_graphics_model
  rhv_graphics_scene
  rhv_graphics_shapes
  rhv_graphics_shape_raster
  rhv_graphics_titles
  rhv_graphics_renderer
  rhv_graphics_lottie_renderer
)

rhv_layer(engine
  # The program renderer: sequences at a time as frame plans, drawn on the shared device through
  # frame queues, and the lookup tables their output treatment applies.
  rhv_engine_luts
  rhv_engine_plans
  rhv_engine_builder
  rhv_engine_effects
  rhv_engine_layers
  rhv_engine_queue
  rhv_engine_render
)

rhv_layer(export
  # The export pipeline: a sequence and its settings become delivered files, staged beside their
  # destination and published whole.
  rhv_export_staging
  rhv_export_settings
  rhv_export_side_files
  rhv_export_telemetry
)

rhv_layer(previews
  # Pictures made ahead of need: the keys that name what a stretch of a sequence shows.
  rhv_engine_previews
)

rhv_layer(ui
  # The rest of the interface toolkit.
  crl_ui_images
  crl_ui_icons
  crl_ui_gpu
  crl_ui_cairo
  crl_ui_gpu_paint
  crl_ui_chrome
  crl_ui_core
  crl_ui_views_testing
  crl_ui_views_common
  crl_ui_views_list
  crl_ui_views_tabs
  crl_ui_views_tooltip
  crl_ui_views_strip
  crl_ui_views_scopes
  crl_ui_views_markdown
  crl_ui_views_color
  crl_ui_views_tree
  crl_ui_views_toast
  crl_ui_views_gallery
  crl_ui_menu_rows
  crl_ui_caption
  crl_ui_window
  crl_ui_menus
  crl_ui_gpu_presentation
  crl_ui_renderer_choice
  crl_ui_accessibility
  crl_ui_dock
  crl_ui_controls_testing
  crl_ui_text_editing
  crl_ui_controls_basic
  crl_ui_controls_fields
  crl_ui_controls_sliders
  crl_ui_controls_choice
  crl_ui_controls_bars
  crl_ui_controls_audio
  crl_ui_controls_views
  crl_ui_dialogs
  crl_ui_views_help
  crl_ui_views_gallery_surface
  crl_ui_settings
  crl_ui_font_picker
  crl_ui_testing
)

rhv_layer(choreography
  # Scripted interface performances: choreography files read, compiled, played against the
  # element tree and recorded to frames.
  crl_automation_choreography
)

rhv_layer(context
  # The editor context: the one road by which edits enter the open project, and the track
  # moves it and the timeline run through it.
  rhv_app_tracks
  rhv_app_context
)

rhv_layer(application
  # The editor program's own code.
  rhv_app_identity
  rhv_app_diagnostics
  rhv_app_export_dialog
  rhv_app_capture
)
